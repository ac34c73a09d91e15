// Helpers for the codec plug-in tests: fixture paths, raw PCM sources,
// running a plug-in to the end of its song and comparing it with its source.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "player/plugin.h"

namespace codec_test {

// A file under tests/ of the source tree, e.g. "plugins/flacplugin/fixtures/x.flac".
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

// True when every byte is 0 (silence).
inline bool all_zero(const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        if (b != 0)
            return false;
    return true;
}

inline std::vector<int16_t> to_int16(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> values(bytes.size() / 2);
    if (!values.empty())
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

// Expected 16-bit value of a source sample of `bits`: the top 16 bits of a
// wider sample (rounding down), a narrower one moved up to full scale.
inline int16_t expected_16(int32_t value, int bits)
{
    return static_cast<int16_t>(std::floor(std::ldexp(static_cast<double>(value), 16 - bits)));
}

// A lossless fixture and the raw source it was encoded from.
struct ExactCase {
    const char* file;
    const char* source;  // under plugins/fixtures/
    int source_bytes;    // per sample
    int source_channels;
    int rate;
    int channels;  // reported and played
};

inline void PrintTo(const ExactCase& c, std::ostream* out)
{
    *out << c.file;
}

// The fixture's name without its extension, as the name of its test.
inline std::string case_name(const ::testing::TestParamInfo<ExactCase>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

// Checks the record of a plug-in that has just started the case's file, plays
// it to the end and compares every value with the source scaled to 16 bits
// (the first two channels of a wider source).
inline void expect_plays_source(Plugin* plugin, const ExactCase& c)
{
    EXPECT_EQ(plugin->frequency, c.rate);
    EXPECT_EQ(plugin->channels, c.channels);
    EXPECT_EQ(plugin->subtunes, 1);
    EXPECT_EQ(plugin->subtune, 0);

    std::vector<int32_t> source = read_pcm(pcm_source(c.source), c.source_bytes);
    if (c.source_channels > 2)
        source = pick_pair(source, c.source_channels, 0, 1);
    int frames = static_cast<int>(source.size()) / c.channels;
    EXPECT_EQ(plugin->length, static_cast<int>(frames * 1000.0 / c.rate));

    std::vector<int16_t> played = play_all(plugin);
    ASSERT_EQ(played.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(played[i], expected_16(source[i], c.source_bytes * 8)) << "value " << i;
    EXPECT_EQ(plugin->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
}

// Every file of a folder of damaged inputs, in name order.
inline std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Starts each damaged input the plug-in takes; when it starts, plays up to
// `limit` bytes, seeks forward and back and plays on. Nothing is expected
// but a clean run: the sanitizers report what goes wrong.
inline void run_damaged_inputs(Plugin* plugin, const std::string& folder, size_t limit = 1u << 20)
{
    const std::vector<std::string> paths = files_in(folder);
    ASSERT_FALSE(paths.empty()) << folder;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        if (plugin->init_file(path.c_str()) == 0) {
            play_bytes(plugin, limit);
            if (plugin->set_position) {
                plugin->set_position(60000, 0);
                play_bytes(plugin, 65536);
                plugin->set_position(-120000, 0);
                play_bytes(plugin, 65536);
            }
        }
        plugin->close_song();
        plugin->close_song();
    }
}

// Runs a shell command; true when it exits with 0.
inline bool run_command(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

}  // namespace codec_test
