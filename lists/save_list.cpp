#include "lists/save_list.h"

#include <cstdio>

#include "lists/directory_listing.h"

namespace {

// Directories first, then the rest.
int save_group(const char*, bool is_directory)
{
    return is_directory ? 0 : 1;
}

bool file_exists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

void add_offer(IFileList& list, const std::string& shown, const std::string& path)
{
    FileEntry row;
    row.name = "NEW: " + shown;
    row.path = path;
    row.size = 0;
    list.entries.push_back(std::move(row));
}

} // namespace

SaveList::SaveList(const char* dir, ListFilter list_filter, MusicPlayer* context)
{
    filter = list_filter;
    filter_ctx = context;
    if (dir) {
        directory = dir;
        SetDirectory(directory);
    }
}

int SaveList::GetLength(int) const
{
    return -1;
}

int SaveList::GetArchiveIndex(int) const
{
    return -1;
}

int SaveList::GetSubtune(int) const
{
    return -1;
}

void SaveList::SetLength(int) {}

void SaveList::SetSubtune(int) {}

const char* SaveList::GetDirectory() const
{
    return directory.c_str();
}

int SaveList::Enter(int i)
{
    return enter_directory(*this, directory, i,
                           [this](const std::string& dir) { SetDirectory(dir); });
}

void SaveList::SetDirectory(const std::string& dir)
{
    entries.clear();
    AddDirectory(dir, false);
}

void SaveList::AddDirectory(const std::string& dir, bool recurse)
{
    std::vector<std::string> names;
    if (!read_sorted_names(dir, save_group, 2, &names))
        return;
    append_rows(*this, dir, names, recurse,
                [this](const std::string& sub) { AddDirectory(sub, true); });

    for (int n = 1; n <= 99; ++n) {
        std::string file = "playlist" + std::to_string(n) + ".vpl";
        std::string path = join_path(dir, file);
        if (!file_exists(path)) {
            add_offer(*this, file, path);
            break;
        }
    }
    size_t slash = dir.rfind('/');
    if (dir.size() > 2 && slash != std::string::npos && slash + 1 < dir.size()) {
        std::string file = dir.substr(slash + 1) + ".vpl";
        std::string path = join_path(dir, file);
        if (!file_exists(path))
            add_offer(*this, file, path);
    }
    cursor = 0;
    first_row = 0;
}

void SaveList::Reload()
{
    SetDirectory(directory);
    // Set after listing, because AddDirectory puts the cursor on row 0; an empty list gives -1.
    cursor = GetCount() - 1;
}
