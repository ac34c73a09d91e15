// Header fields of raw AAC streams: ADTS frame headers, the ADIF header's
// bitrate, a leading ID3v2 tag's size. Callers make sure the bytes exist.
#pragma once

#include <cstdint>

namespace adts {

constexpr int kHeaderSize = 7;  // an ADTS header without CRC

// First byte 0xFF, then 1111 x00x: the sync word and layer 0. Two bytes.
bool is_sync(const unsigned char* bytes);
// From the sampling-frequency index; 0 for the reserved indices. Three bytes.
int sample_rate(const unsigned char* bytes);
// The 13-bit frame length, header included. Six bytes.
int frame_length(const unsigned char* bytes);
// Place of the first sync word among `count` bytes; -1 when there is none.
int find_sync(const unsigned char* bytes, int count);

struct Summary {
    int bitrate;    // kbit/s
    float seconds;  // 1.0 when the rate is unknown
};
// Bitrate and length of `frames` frames of `total_bytes` at `rate` Hz.
Summary summarize(int frames, long total_bytes, int rate);

// The 23-bit bitrate field (bit/s) of an ADIF header. 17 bytes.
int adif_bitrate(const unsigned char* bytes);
// Tag size plus the 10-byte header, from the four size bytes taken whole. Ten bytes.
int id3v2_size(const unsigned char* bytes);

}  // namespace adts
