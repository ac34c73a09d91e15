#include "lists/file_list.h"

#include <cstdio>

#include "lists/directory_listing.h"
#include "player/plugin_helpers.h"

// The pointer leads into the vector, so it is good only until entries changes.
const FileEntry* IFileList::Row(int i) const
{
    return i >= 0 && i < static_cast<int>(entries.size()) ? &entries[i] : nullptr;
}

FileEntry* IFileList::CursorRow()
{
    return cursor >= 0 && cursor < static_cast<int>(entries.size()) ? &entries[cursor] : nullptr;
}

int IFileList::GetCount() const
{
    return static_cast<int>(entries.size());
}

const char* IFileList::GetName(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->name.c_str() : "";
}

const char* IFileList::GetPath(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->path.c_str() : "";
}

int64_t IFileList::GetSize(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->size : 0;
}

int IFileList::GetLength(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->length : -1;
}

int IFileList::GetArchiveIndex(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->archive_index : -1;
}

int IFileList::GetSubtune(int i) const
{
    const FileEntry* row = Row(i);
    return row ? row->subtune : -1;
}

void IFileList::SetLength(int ms)
{
    // CursorRow is null for a cursor of -1 or one past the rows, which makes this a no-op on an
    // empty list.
    if (FileEntry* row = CursorRow())
        row->length = ms;
}

void IFileList::SetSubtune(int n)
{
    if (FileEntry* row = CursorRow())
        row->subtune = n;
}

void IFileList::SetFilter(ListFilter new_filter, MusicPlayer* context)
{
    // Rows already listed stay; the new filter counts from the next listing on.
    filter = new_filter;
    filter_ctx = context;
}

bool IFileList::IsFlagged(int) const
{
    return false;
}

int IFileList::GetChangeCount() const
{
    return 0;
}

namespace {

// Directories and archives, then playlists, then the rest.
int file_group(const char* name, bool is_directory)
{
    // Tested first, so a directory whose name looks like a playlist still sorts with the
    // directories.
    if (is_directory || is_archive(name))
        return 0;
    return is_playlist(name) ? 1 : 2;
}

} // namespace

FileList::FileList(const char* dir, ListFilter list_filter, MusicPlayer* context)
{
    filter = list_filter;
    filter_ctx = context;
    // With no directory the list stays empty and the cursor keeps its initial -1.
    if (dir) {
        directory = dir;
        SetDirectory(directory);
    }
}

const char* FileList::GetDirectory() const
{
    return directory.c_str();
}

int FileList::Enter(int i)
{
    // enter_directory changes directory itself before the callback, which is why SetDirectory
    // leaves that member alone.
    return enter_directory(*this, directory, i,
                           [this](const std::string& dir) { SetDirectory(dir); });
}

void FileList::SetDirectory(const std::string& dir)
{
    // AddDirectory only appends, so clearing first makes this a replacement; a directory that
    // cannot be opened leaves the list empty.
    entries.clear();
    AddDirectory(dir, false);
}

void FileList::AddDirectory(const std::string& dir, bool recurse)
{
    std::vector<std::string> names;
    if (!read_sorted_names(dir, file_group, 3, &names))
        return;
    append_rows(*this, dir, names, recurse,
                [this](const std::string& sub) { AddDirectory(sub, true); });
    cursor = 0;
    first_row = 0;
}
