// Directory scanning shared by FileList and SaveList.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lists/file_list.h"

// dir + '/' + name: a single '/' is inserted even when dir ends in one.
std::string join_path(const std::string& dir, const std::string& name);

// Puts a name into a group (0 is listed first); is_directory comes from stat.
using GroupOf = int (*)(const char* name, bool is_directory);

// The names in dir that stat accepts and that do not begin with '.', grouped by
// group_of (groups 0 .. groups - 1), each group sorted case-insensitively.
// False when dir cannot be opened.
bool read_sorted_names(const std::string& dir, GroupOf group_of, int groups,
                       std::vector<std::string>* names);

// Appends a row for each of names in dir: a directory always, any other name
// when the list's filter keeps it. With recurse a directory gets no row:
// add_directory (its path) adds its contents instead.
void append_rows(IFileList& list, const std::string& dir, const std::vector<std::string>& names,
                 bool recurse, const std::function<void(const std::string&)>& add_directory);

// Enter of the directory lists: i = -1 moves directory to its parent and
// returns the row of the folder left (0 when there is none); i >= 0 moves to
// row i's path and returns 0; an i out of range does nothing and returns the
// cursor. set_directory lists a directory.
int enter_directory(IFileList& list, std::string& directory, int i,
                    const std::function<void(const std::string&)>& set_directory);
