// The AmigaDOS hunk loader: lays the hunks of an executable out in emulated
// memory one after another and applies its relocations.
#pragma once

#include <cstdint>
#include <string>

namespace amiga {

struct LoadedHunks {
    uint32_t first = 0;  // address of the first hunk
    uint32_t size = 0;   // bytes used from it
    int hunks = 0;
};

// file/size: the executable. memory/memory_size: emulated memory from
// address 0; the hunks go from `destination` on and never past memory_size.
// False, with a reason, for anything damaged or too big; memory outside the
// destination range is never written.
bool load_hunks(const uint8_t* file, size_t size, uint8_t* memory, uint32_t memory_size, uint32_t destination,
                LoadedHunks* loaded, std::string* error);

}  // namespace amiga
