// The sc68 file: an identifier line, then chunks "SC" + two letters + a
// 32-bit little-endian size + data. A disk chunk tree holds the disk's
// names and default track, then one "MU" group per track with its names,
// replay, hardware flags, frame rate, time, load address and music data
// (a track without data of its own plays the data of the track before it).
// gzip- or ICE-packed files (or both: ICE inside gzip) are unpacked first;
// music data packed with ICE on its own is unpacked when the file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sc68plugin {

// Hardware flags of a track.
enum Hardware : uint32_t { kYm = 1, kSte = 2, kAmiga = 4 };

struct Sc68Track {
    std::string name, author, composer, replay;  // replay: an external routine, empty when built in
    uint32_t hardware = kYm;
    uint32_t frame_rate = 50;
    uint32_t seconds = 0, frames = 0;  // time, when the file gives it
    uint32_t loops = 1;
    uint32_t load_address = 0x10000;
    uint32_t d0 = 0;                   // 0: the track number
    size_t data_offset = 0, data_size = 0;  // the music data in Sc68Disk::bytes

    // Milliseconds, 0 when the file gives no time.
    uint32_t duration_ms() const;
};

struct Sc68Disk {
    std::string name, author, composer;
    int default_track = 1;  // 1-based
    std::vector<Sc68Track> tracks;
    std::vector<uint8_t> bytes;  // the unpacked file
};

// Whether the bytes start like an sc68 file (plain, gzip- or ICE-packed).
bool looks_like_sc68(const uint8_t* data, size_t size);
// Parses a whole file; nullopt, with a log line, for anything damaged: sizes
// or offsets outside the file, no track, a track without data.
std::optional<Sc68Disk> parse_sc68(std::vector<uint8_t> file);

}  // namespace sc68plugin
