// The member table of an archive, for song starts and playlists. Errors are
// logged by check_fex_error; nothing ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name; // path inside the archive, '/'-separated
    int64_t size = 0; // bytes, as the archive states it
};

// Every member of the archive at path, indexed by member number; the members
// before a damaged entry when one is met, empty when the archive does not open.
std::vector<ArchiveMember> archive_members(const std::string& path);
