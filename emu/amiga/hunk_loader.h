// The AmigaDOS hunk loader: lays the hunks of an executable out in emulated
// memory one after another and applies its relocations.
#pragma once

#include <cstdint>
#include <string>

namespace amiga {

struct LoadedHunks {
    uint32_t first = 0;  // address of the first hunk
    uint32_t size = 0;   // bytes used from the destination
    uint32_t needed = 0; // bytes the layout takes, known also when they do not fit
    int hunks = 0;
};

// Packed: the hunks back to back. SegmentList: as AmigaDOS loads them, each
// hunk after two longs, its allocation size (hunk + 8) and the BCPL pointer
// to the next hunk's second long (0 for the last).
enum class HunkLayout { Packed, SegmentList };

// file/size: the executable. memory/memory_size: emulated memory from
// address 0; the hunks go from `destination` on and never past memory_size.
// False, with a reason, for anything damaged or too big; memory outside the
// destination range is never written.
bool load_hunks(const uint8_t* file, size_t size, uint8_t* memory, uint32_t memory_size, uint32_t destination,
                LoadedHunks* loaded, std::string* error, HunkLayout layout = HunkLayout::Packed);

}  // namespace amiga
