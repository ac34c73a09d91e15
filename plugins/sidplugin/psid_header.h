// The PSID/RSID file header: its fields, and the check every file passes
// before the library sees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/plugin_helpers.h"

namespace sidplugin {

// Offsets of the header fields (words big-endian).
namespace psid {
constexpr size_t kMagic = 0, kVersion = 4, kDataOffset = 6, kLoad = 8, kInit = 10, kPlay = 12,
                 kSongs = 14, kSpeed = 18, kFlags = 0x76;
constexpr size_t kVersion1Size = 0x76, kVersion2Size = 0x7C;
// Flag bits of version 2 and later.
constexpr unsigned kFlagMus = 1 << 0;           // PSID: Compute!'s Sidplayer data
constexpr unsigned kFlagSecondBit = 1 << 1;     // PSID: PlaySID-specific; RSID: needs BASIC
constexpr unsigned kClockShift = 2, kClockNtsc = 2;
}  // namespace psid

// Where the C64 data starts and where it is loaded; the load address comes
// from the data's first two bytes when the header holds 0.
struct PsidLayout {
    bool rsid;
    unsigned version;
    unsigned flags;      // 0 for version 1
    size_t data_start;   // offset of the C64 data in the file
    unsigned load;       // effective load address
};

// True when data holds a PSID or RSID header whose version, data offset,
// load address and song count fit the file and the C64's 64 KiB, and fills
// layout.
bool check_psid_header(const uint8_t* data, size_t size, PsidLayout* layout);

}  // namespace sidplugin
