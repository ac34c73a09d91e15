// What a game-audio stream's own header says about its length and loop,
// where FFmpeg's demuxer does not report it: ADX, BRSTM, BFSTM/BCSTM, GENH
// and HCA headers. Reads only the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>

struct StreamHeader {
    int64_t total_samples = -1;  // -1: the header does not say
    bool loop = false;
    int64_t loop_start = 0;  // sample frames
    int64_t loop_end = 0;    // the frame after the loop's last
};

// `demuxer` is FFmpeg's short name of the format the file was opened as;
// `bytes` the file's first `size` bytes.
StreamHeader read_stream_header(const char* demuxer, const uint8_t* bytes, size_t size);
