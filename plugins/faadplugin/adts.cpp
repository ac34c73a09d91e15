#include "plugins/faadplugin/adts.h"

#include <climits>
#include <cmath>

namespace adts {

namespace {

// MPEG-4 audio sampling frequencies by index.
const int kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                              16000, 12000, 11025, 8000,  7350,  0,     0,     0};

}  // namespace

bool is_sync(const unsigned char* bytes)
{
    return bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0;
}

int sample_rate(const unsigned char* bytes)
{
    return kSampleRates[(bytes[2] >> 2) & 0x0F];
}

int frame_length(const unsigned char* bytes)
{
    return ((bytes[3] & 0x03) << 11) | (bytes[4] << 3) | (bytes[5] >> 5);
}

int find_sync(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count - 1; ++i)
        if (is_sync(bytes + i))
            return i;
    return -1;
}

bool is_frame_header(const unsigned char* bytes)
{
    if (!is_sync(bytes) || sample_rate(bytes) == 0)
        return false;
    const int channels = ((bytes[2] & 0x01) << 2) | (bytes[3] >> 6);
    // Configuration 0 (channels in the data) allows the field's largest.
    const int longest = channels == 0 ? 8191 : 768 * (channels == 7 ? 8 : channels) + 9;
    const int length = frame_length(bytes);
    return length >= kHeaderSize && length <= longest;
}

bool same_stream(const unsigned char* bytes, const unsigned char* like)
{
    // The private bit, and in byte 3 all after the channels, are not compared.
    return bytes[1] == like[1] && (bytes[2] & 0xFD) == (like[2] & 0xFD) &&
           (bytes[3] & 0xC0) == (like[3] & 0xC0);
}

int find_frame(const unsigned char* bytes, int count, const unsigned char* like)
{
    for (int i = 0; i + kCheckedBytes <= count; ++i)
        if (is_frame_header(bytes + i) && (!like || same_stream(bytes + i, like)))
            return i;
    return -1;
}

Summary summarize(int frames, long total_bytes, int rate)
{
    float frames_per_second = static_cast<float>(rate) / 1024.0f;
    float bytes_per_frame =
        frames > 0 ? static_cast<float>(total_bytes) / static_cast<float>(frames * 1000.0) : 0.0f;
    Summary summary;
    summary.bitrate = static_cast<int>(8.0 * bytes_per_frame * frames_per_second + 0.5);
    summary.seconds = rate != 0 ? static_cast<float>(frames) / frames_per_second : 1.0f;
    return summary;
}

int adif_bitrate(const unsigned char* bytes)
{
    int skip = (bytes[4] & 0x80) ? 9 : 0;
    return ((bytes[4 + skip] & 0x0F) << 19) | (bytes[5 + skip] << 11) | (bytes[6 + skip] << 3) |
           (bytes[7 + skip] >> 5);
}

int adif_length_ms(long file_size, int bits)
{
    if (bits <= 0)
        return -1;
    const float seconds = file_size > 0 ? static_cast<float>(file_size) * 8.0f / static_cast<float>(bits) : 0.0f;
    const float whole = std::floor(seconds + 0.5f);
    return whole < static_cast<float>(INT_MAX / 1000) ? static_cast<int>(whole) * 1000 : INT_MAX;
}

int id3v2_size(const unsigned char* bytes)
{
    return ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]) + 10;
}

}  // namespace adts
