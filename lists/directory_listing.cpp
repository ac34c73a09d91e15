/*
 * Scans directories into list rows and moves a list between directories. read_sorted_names
 * produces ordered names, append_rows turns them into rows or passes sub-directories to a
 * callback, and enter_directory picks the new path and has the caller list it. Nothing is kept
 * between calls: the rows, cursor and path belong to the caller.
 */
#include "lists/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "player/plugin_helpers.h"

namespace {

// Lets unique_ptr close the directory on every way out of the scan.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool name_less(const std::string& a, const std::string& b)
{
    int order = compare_names(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b; // names equal but for case: a stable order
}

} // namespace

std::string join_path(const std::string& dir, const std::string& name)
{
    return dir + '/' + name;
}

bool read_sorted_names(const std::string& dir, GroupOf group_of, int groups,
                       std::vector<std::string>* names)
{
    std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
    if (!handle)
        return false;
    std::vector<std::vector<std::string>> grouped(groups);
    while (dirent* entry = readdir(handle.get())) {
        struct stat info;
        // The dot test also drops "." and "..", which would otherwise send a recursive listing
        // round in circles. stat follows links, so a link to a directory counts as one and a
        // dangling link is skipped.
        if (entry->d_name[0] == '.' || stat(join_path(dir, entry->d_name).c_str(), &info) != 0)
            continue;
        int group = group_of(entry->d_name, S_ISDIR(info.st_mode));
        // The group is used as an index unchecked, so group_of must return 0 to groups - 1.
        grouped[group].push_back(entry->d_name);
    }
    for (auto& group : grouped) {
        std::sort(group.begin(), group.end(), name_less);
        names->insert(names->end(), group.begin(), group.end());
    }
    return true;
}

void append_rows(IFileList& list, const std::string& dir, const std::vector<std::string>& names,
                 bool recurse, const std::function<void(const std::string&)>& add_directory)
{
    for (const std::string& name : names) {
        std::string path = join_path(dir, name);
        struct stat info;
        // Checked again because an entry can vanish after its name was read; such a name is
        // skipped without ending the listing.
        if (stat(path.c_str(), &info) != 0)
            continue;
        bool is_directory = S_ISDIR(info.st_mode);
        // Directories never reach the filter, so they stay reachable whatever it accepts.
        if (!is_directory && list.filter && !list.filter(list.filter_ctx, name.c_str()))
            continue;
        if (recurse && is_directory) {
            // The callback may append to list.entries during this loop, which is harmless because
            // the loop walks names.
            add_directory(path);
            continue;
        }
        FileEntry row;
        row.name = get_basename(path.c_str());
        row.path = path;
        row.size = is_directory ? -1 : static_cast<int64_t>(info.st_size);
        list.entries.push_back(std::move(row));
    }
}

int enter_directory(IFileList& list, std::string& directory, int i,
                    const std::function<void(const std::string&)>& set_directory)
{
    std::string left;
    bool going_up = i == -1;
    if (going_up) {
        // Going up cuts the last component: "/media/music" becomes "/media". A path without a
        // slash stays as it is and is listed again.
        size_t slash = directory.rfind('/');
        if (slash != std::string::npos) {
            left = directory;
            directory.erase(slash);
            // Cutting "/" leaves an empty string, which becomes "/" again, so the root is its own
            // parent.
            if (directory.find('/') == std::string::npos)
                directory += '/';
        }
    } else if (i >= 0 && i < list.GetCount()) {
        // Copied before set_directory runs, since listing may clear the rows that hold this path.
        directory = list.entries[i].path;
    } else {
        return list.cursor;
    }
    set_directory(directory);
    list.cursor = 0;
    if (going_up && !left.empty()) {
        for (int row = 0; row < list.GetCount(); ++row) {
            // Compares full paths, so it relies on append_rows having built them from the same
            // directory text.
            if (list.entries[row].path == left) {
                list.cursor = row;
                break;
            }
        }
    }
    return list.cursor;
}
