// Writes YM files from register frames, for fixtures, tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ymwriter {

using Frame = std::array<uint8_t, 16>;

struct MixBlock {
    uint32_t start, length;
    uint16_t repeats, rate;
};

struct TrackerSample {
    std::vector<uint8_t> data;   // signed bytes
    uint32_t loop_length = 0;    // YMT2 only, with flags
    uint16_t flags = 0;          // bit 0: the last loop_length bytes repeat
};

struct TrackerCell {
    uint8_t note = 0xFF;         // 0xFF: no new note
    uint8_t volume = 0;          // 0..63
    uint16_t rate = 0;           // samples per second
};

struct Tune {
    std::string id = "YM5!";      // YM2!, YM3!, YM3b, YM4!, YM5!, YM6!, MIX1, YMT1 or YMT2
    std::vector<Frame> frames;    // the old formats keep registers 0..13
    bool interleaved = true;      // the old formats are always interleaved
    uint32_t drum_attributes = 0; // 2: signed samples, 4: 4-bit samples
    uint32_t clock = 2000000;
    uint16_t rate = 50;
    uint32_t loop_frame = 0;
    std::vector<std::vector<uint8_t>> drums;
    std::string name, author, comment;
    std::vector<uint8_t> extra;   // YM5/YM6 extra header bytes
    // MIX1: the sample (unsigned bytes unless drum_attributes has 2) and its blocks.
    std::vector<uint8_t> sample;
    std::vector<MixBlock> blocks;
    // YMT1/YMT2: `voices` cells a line, lines after lines, at `rate` lines a
    // second; interleaved stores byte column after byte column.
    uint16_t voices = 0;
    std::vector<TrackerCell> cells;
    std::vector<TrackerSample> samples;
};

std::vector<uint8_t> write(const Tune& tune);

// A frame with every channel silent, tones and noise off, envelope unwritten.
Frame silent_frame();
// channel (0..2) playing a tone of this period at fixed volume (0..15).
Frame tone_frame(int channel, int period, int volume);

// Writes bytes to path; false when it cannot.
bool save(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace ymwriter
