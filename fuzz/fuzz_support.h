// Shared by the fuzz targets: parsers that read a file get the input as one.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace fuzz {

// The files written by this process, removed when it exits.
inline std::set<std::string>& written_files()
{
    static std::set<std::string> files;
    return files;
}

inline void remove_written_files()
{
    for (const std::string& path : written_files())
        std::remove(path.c_str());
}

// Writes the input to a file of this process's own and returns its path; the
// same path is reused by every run of the target. The file lies in memory
// (/dev/shm) where it can, so saving and syncing cost no disk writes.
inline std::string write_input(const uint8_t* data, size_t size, const char* suffix = "")
{
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = dir + "/velmora-fuzz-" + std::to_string(getpid()) + suffix;
    if (written_files().empty())
        std::atexit(remove_written_files);
    written_files().insert(path);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace fuzz
