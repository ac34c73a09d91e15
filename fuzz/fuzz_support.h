// Shared by the fuzz targets: parsers that read a file get the input as one.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

// Writes the input to a file of this process's own and returns its path; the
// same path is reused by every run of the target.
inline std::string write_input(const uint8_t* data, size_t size, const char* suffix = "")
{
    std::string path = "/tmp/velmora-fuzz-" + std::to_string(getpid()) + suffix;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz
