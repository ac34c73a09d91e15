// YM files: register dumps of the YM2149, one set of registers per frame.
//
// Formats read: YM2! and YM3! (14 registers a frame, interleaved, 50 Hz),
// YM3b (YM3! with a loop frame), YM4!, YM5! and YM6! (16 registers a frame,
// interleaved or not, digidrum samples, names, clock and frame rate), and
// two sample formats of the same family: MIX1 (digi-mix: blocks of one
// 8-bit sample, each repeated at its own rate) and YMT1/YMT2 (YM-Tracker:
// lines of cells that start samples on several voices at a rate and a
// volume). Each plain or packed in an LH5 archive. Every count, size and
// offset of a file is checked against the bytes it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ymfile {

enum class Format { Ym2, Ym3, Ym3b, Ym4, Ym5, Ym6, Mix1, YmT1, YmT2 };

// Song attribute bits.
constexpr uint32_t kInterleaved = 1;
constexpr uint32_t kDrumsSigned = 2;
constexpr uint32_t kDrums4Bit = 4;

constexpr int kFrameRegisters = 16;
constexpr int kMaxTrackerVoices = 32;

// A digi-mix block: sample bytes [start, start + length) played `repeats`
// times at `rate` samples per second.
struct MixBlock {
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t repeats = 0;
    uint32_t rate = 0;
};

struct TrackerSample {
    std::vector<int8_t> data;
    uint32_t loop_length = 0;  // with loops: the last loop_length bytes repeat
    bool loops = false;
};

// One voice in one tracker line: note 0xFF starts nothing, another starts
// that sample from its beginning; volume 0..63 and rate (samples per second,
// 0 is silence) hold from this line on.
struct TrackerCell {
    uint8_t note = 0xFF;
    uint8_t volume = 0;
    uint16_t rate = 0;
};

struct Song {
    Format format = Format::Ym3;
    uint32_t attributes = 0;
    uint32_t clock = 2000000;  // master clock of the chip in Hz
    uint32_t frame_rate = 50;  // frames per second
    uint32_t frame_count = 0;
    uint32_t loop_frame = 0;   // below frame_count, or 0
    // frame_count x 16 registers, frame after frame; registers a format does
    // not store are 0. Register 13 at 0xFF: the envelope is not written.
    std::vector<uint8_t> frames;
    // Digidrum samples as 4-bit volumes, 0..15.
    std::vector<std::vector<uint8_t>> drums;
    std::string name, author, comment;
    // MIX1: the sample (signed) and its blocks.
    std::vector<int8_t> sample;
    std::vector<MixBlock> blocks;
    // YM-T: frame_count lines of `voices` cells each, at frame_rate lines a
    // second, looping from loop_frame.
    int voices = 0;
    std::vector<TrackerSample> samples;
    std::vector<TrackerCell> cells;

    bool is_digi() const { return format == Format::Mix1 || format == Format::YmT1 || format == Format::YmT2; }
    const uint8_t* frame(uint32_t index) const { return frames.data() + size_t(index) * kFrameRegisters; }
    bool has_effects() const { return format == Format::Ym4 || format == Format::Ym5 || format == Format::Ym6; }
};

// Reads a YM file from its bytes (packed or not). On failure returns false
// and says why in error.
bool parse(const uint8_t* data, size_t size, Song& song, std::string& error);

// The YM2149 fixed volume (0..15) whose output comes nearest to an unsigned
// 8-bit sample level (0..255) on a linear scale.
uint8_t volume_for_level(int level);

}  // namespace ymfile
