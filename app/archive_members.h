// Looking members of an archive up by number, for song starts and playlists.
// Errors are logged by check_fex_error; nothing ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name; // path inside the archive, '/'-separated
    int64_t size = 0; // bytes
};

// Member number index (0 = first) of the archive at path; false when the
// archive does not open or has no such member.
bool find_archive_member(const std::string& path, int index, ArchiveMember* member);
// The member names of the archive at path, in member order; empty when it
// does not open.
std::vector<std::string> archive_member_names(const std::string& path);
