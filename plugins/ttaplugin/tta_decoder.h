// The TTA decoder calls the plug-in uses, over FFmpeg's TTA demuxer and
// decoder; tag texts from the file's ID3v2 tag. One file is open at a time.
#pragma once

#include <cstdint>

namespace tta {

// Sample frames get_samples hands out at most per call.
constexpr int kBlockFrames = 4608;

struct tta_info {
    bool open;                // a file is open
    uint16_t channels;        // played: the file's, at most two
    uint16_t bits_per_sample;
    uint32_t sample_rate;
    uint32_t data_length;     // sample frames
    char title[4096];
    char artist[4096];
    char album[4096];
    char comment[4096];
    char year[5];
    char track[3];
    char genre[256];
};

// Opens the file, accepts its TTA header and reads its tag texts (empty when
// absent). 0 on success. `offset` is unused (the tag is found by the demuxer).
int open_tta_file(const char* path, tta_info* info, unsigned offset);
// Readies decoding from the first frame; 0 when the seek table was read.
int player_init(tta_info* info);
// Writes up to kBlockFrames interleaved frames of signed 16-bit samples (wider
// samples keep their top 16 bits; of more than two channels the first two)
// into buffer, which holds kBlockFrames x channels values. Returns the frames written, 0 at the end, -1 on an error.
int get_samples(int16_t* buffer);
// Continues decoding at the start of TTA frame `frame`; an index at or past
// the last frame leaves the decoder where it is. 0 when it moved.
int set_position(unsigned frame);
// Forgets the seek table; harmless when none is held.
void player_stop();
// Closes the file; harmless when none is open.
void close_tta_file(tta_info* info);

}  // namespace tta
