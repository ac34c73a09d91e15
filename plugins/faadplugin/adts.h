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
// Bytes a frame header is judged on.
constexpr int kCheckedBytes = 6;
// A sync word, a known rate and a frame length from a header's 7 bytes up
// to what its channels allow (6144 bits of data each). Six bytes.
bool is_frame_header(const unsigned char* bytes);
// The same fixed header part (version, layer, profile, rate, channels) as
// `like`. Four bytes each.
bool same_stream(const unsigned char* bytes, const unsigned char* like);
// Place of the first frame header among `count` bytes whose six bytes lie
// inside them, of the same stream as `like` when that is not null; -1 none.
int find_frame(const unsigned char* bytes, int count, const unsigned char* like);

struct Summary {
    int bitrate;    // kbit/s
    float seconds;  // 1.0 when the rate is unknown
};
// Bitrate and length of `frames` frames of `total_bytes` at `rate` Hz.
Summary summarize(int frames, long total_bytes, int rate);

// The 23-bit bitrate field (bit/s) of an ADIF header. 17 bytes.
int adif_bitrate(const unsigned char* bytes);
// A file's length at an ADIF bitrate, in whole seconds, as ms; at most
// INT_MAX, which a damaged bitrate can reach; -1 without a bitrate.
int adif_length_ms(long file_size, int bits);
// Tag size plus the 10-byte header, from the four size bytes taken whole. Ten bytes.
int id3v2_size(const unsigned char* bytes);

}  // namespace adts
