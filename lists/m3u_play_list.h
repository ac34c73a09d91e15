// Reading playlist files: simple and extended M3U, PLS and VelmoraList
// (".vpl", the format PlayList::Save writes). The whole file is parsed at
// construction into five columns of equal length, entry k being the k-th
// element of each; the caller takes entries from the front.
#pragma once

#include <deque>
#include <string>

class M3uPlayList {
  public:
    // Parses the playlist at path, chosen by its extension (".m3u", ".pls",
    // ".vpl"). A file that cannot be read, has another extension or is
    // inconsistent gives no entries.
    explicit M3uPlayList(const std::string& path);

    int GetCount() const;
    // Removes entry 0; nothing when there are none.
    void PopFront();

    std::deque<std::string> paths; // the song file or the archive holding it
    std::deque<std::string> titles;
    std::deque<int> archive_indices; // -1 for a plain file
    std::deque<int> lengths;         // milliseconds, -1 unknown
    std::deque<int> subtunes;        // -1 none
};

// A playlist time in milliseconds: "185" (seconds) or "3:05" (minutes from
// before the first ':', seconds from after the last); characters other than
// '-', digits and ':' are ignored; -1 when nothing follows the last ':'.
int parse_time(const char* text);
