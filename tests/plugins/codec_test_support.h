// Helpers for the codec plug-in tests: fixture paths, raw PCM sources and
// running a plug-in to the end of its song.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/plugin.h"

namespace codec_test {

// A file under tests/ of the source tree, e.g. "flacplugin/fixtures/x.flac".
inline std::string fixture(const std::string& relative)
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/" + relative;
}

// The raw PCM sources the encoded fixtures were made from.
inline std::string pcm_source(const std::string& name)
{
    return fixture("plugins/fixtures/" + name);
}

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Signed little-endian samples of 1, 2 or 3 bytes, each as an int.
inline std::vector<int32_t> read_pcm(const std::string& path, int bytes_per_sample)
{
    std::vector<uint8_t> raw = read_bytes(path);
    std::vector<int32_t> values;
    for (size_t i = 0; i + bytes_per_sample <= raw.size(); i += bytes_per_sample) {
        uint32_t value = 0;
        for (int b = 0; b < bytes_per_sample; ++b)
            value |= static_cast<uint32_t>(raw[i + b]) << (8 * b);
        int shift = 32 - 8 * bytes_per_sample;
        values.push_back(static_cast<int32_t>(value << shift) >> shift);
    }
    return values;
}

inline std::vector<int16_t> to_int16(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> values(bytes.size() / 2);
    memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

// Keeps channels `left` and `right` of interleaved frames of `channels`.
inline std::vector<int32_t> pick_pair(const std::vector<int32_t>& values, int channels, int left,
                                      int right)
{
    std::vector<int32_t> pair;
    for (size_t i = 0; i + channels <= values.size(); i += channels) {
        pair.push_back(values[i + left]);
        pair.push_back(values[i + right]);
    }
    return pair;
}

// fill_buffer in the player's chunk sizes until it returns 0; the bytes.
inline std::vector<uint8_t> play_bytes(Plugin* plugin, size_t limit = 64u << 20)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(32768);
    const int sizes[] = {8192, 16384, 32768};
    for (int call = 0; out.size() < limit; ++call) {
        int got = plugin->fill_buffer(buf.data(), sizes[call % 3]);
        if (got <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

inline std::vector<int16_t> play_all(Plugin* plugin)
{
    return to_int16(play_bytes(plugin));
}

// Runs a shell command; true when it exits with 0.
inline bool run_command(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

}  // namespace codec_test
