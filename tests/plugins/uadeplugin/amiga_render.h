// Songs played through the registered plug-in on the Amiga machine, with the
// score and players the build assembles, and what the tests measure in them.
//
// The reader here is not paced like an audio device; the hand-off hands it
// the song from its first sound on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uadeplugin.h"

namespace amiga_test {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

struct Render {
    std::vector<int16_t> left, right;
    int subtunes = 0;
    std::vector<int> subtune_at;  // subtune playing at each half second
};

class AmigaPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path run = fs::path(VELMORA_BUILD_DIR) / "run";
        if (!fs::exists(run / "score"))
            GTEST_SKIP() << "no assembled score in " << run;
        ASSERT_EQ(chdir(run.c_str()), 0);
        plugin = uadeplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        if (plugin)
            plugin->close_song();
    }

    Render render(const std::string& path, double limit_seconds)
    {
        Render r;
        EXPECT_EQ(plugin->init_file(path.c_str()), 0);
        // As much as the player asks for when it fills its ring.
        std::vector<uint8_t> buffer(uadeplugin::kReadyBlocks * uadeplugin::kSoundBlockBytes);
        while (r.left.size() < size_t(limit_seconds * kRate)) {
            const int got = plugin->fill_buffer(buffer.data(), int(buffer.size()));
            if (got <= 0)
                break;
            for (int i = 0; i + 3 < got; i += 4) {
                r.left.push_back(int16_t(buffer[size_t(i)] | buffer[size_t(i) + 1] << 8));
                r.right.push_back(int16_t(buffer[size_t(i) + 2] | buffer[size_t(i) + 3] << 8));
                if (r.left.size() % (kRate / 2) == 0)
                    r.subtune_at.push_back(plugin->subtune);
            }
        }
        r.subtunes = plugin->subtunes;
        plugin->close_song();
        return r;
    }

    Plugin* plugin = nullptr;
};

inline std::string fixture(const std::string& name)
{
    return std::string(VELMORA_TEST_DIR) + "/fixtures/" + name;
}

// A 32-byte waveform at a Paula period.
inline double wave_frequency(int period)
{
    return 3546895.0 / (period * 32.0);
}

// Mean size of the samples between two times.
inline double level(const std::vector<int16_t>& s, double from, double to)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(from * kRate); i < size_t(to * kRate) && i < s.size(); i++, count++)
        sum += std::abs(s[i]);
    return count ? sum / double(count) : 0;
}

// Mean distance of the samples from their mean between two times.
inline double swing(const std::vector<int16_t>& s, double from, double to)
{
    double mean = 0;
    const size_t first = size_t(from * kRate), last = std::min(size_t(to * kRate), s.size());
    if (last <= first)
        return 0;
    for (size_t i = first; i < last; i++)
        mean += s[i];
    mean /= double(last - first);
    double sum = 0;
    for (size_t i = first; i < last; i++)
        sum += std::abs(s[i] - mean);
    return sum / double(last - first);
}

// Rises through zero a second, counted once the wave has been below -level:
// the machine's output ripples about zero.
template <typename T>
double frequency(const std::vector<T>& s, double from, double to)
{
    constexpr int kLevel = 500;
    int rises = 0;
    bool below = false;
    size_t first = 0, last = 0;
    for (size_t i = size_t(from * kRate) + 1; i < size_t(to * kRate) && i < s.size(); i++) {
        if (s[i] < -kLevel)
            below = true;
        else if (below && s[i - 1] < 0 && s[i] >= 0) {
            below = false;
            if (rises++ == 0)
                first = i;
            last = i;
        }
    }
    return rises < 2 ? 0 : (rises - 1) * double(kRate) / double(last - first);
}

// The frequency of each wave cycle between two times.
inline std::vector<double> cycle_frequencies(const std::vector<int16_t>& s, double from, double to)
{
    std::vector<double> cycles;
    size_t last = 0;
    bool below = false;
    for (size_t i = size_t(from * kRate) + 1; i < size_t(to * kRate) && i < s.size(); i++) {
        if (s[i] < -500)
            below = true;
        else if (below && s[i - 1] < 0 && s[i] >= 0) {
            below = false;
            if (last)
                cycles.push_back(double(kRate) / double(i - last));
            last = i;
        }
    }
    return cycles;
}

// Seconds from the start to the first and past the last sample above a level.
inline std::pair<double, double> sound_span(const std::vector<int16_t>& s)
{
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (std::abs(s[i]) > 1000) {
            first = std::min(first, i);
            last = i;
        }
    return {double(first) / kRate, double(last + 1) / kRate};
}

// A song of the fixtures rendered once for a suite of checks, timed in
// ticks of 20 ms from its first sound; the left side's level between two
// ticks is its full volume.
class RenderedSong : public AmigaPlay {
protected:
    RenderedSong(const char* name, double full_from, double full_to)
        : name_(name), full_from_(full_from), full_to_(full_to)
    {
    }
    void SetUp() override
    {
        AmigaPlay::SetUp();
        if (!plugin)
            return;
        r = render(fixture(name_), 20.0);
        begin = sound_span(r.left).first;
        full = level(r.left, at(full_from_), at(full_to_));
    }
    double at(double tick) const { return begin + tick * 0.02; }
    double left(double from, double to) const { return frequency(r.left, at(from), at(to)); }
    double right(double from, double to) const { return frequency(r.right, at(from), at(to)); }
    // Volume of the left side between two ticks, 63 for the full one.
    double volume(double from, double to) const { return 63 * level(r.left, at(from), at(to)) / full; }

    Render r;
    double begin = 0, full = 0;

private:
    const char* name_;
    double full_from_, full_to_;
};

// RMS over pieces of a second (20 ms by default).
inline std::vector<double> envelope(const std::vector<int32_t>& s, int pieces_a_second = 50)
{
    std::vector<double> out;
    const size_t piece = size_t(kRate / pieces_a_second);
    for (size_t at = 0; at + piece <= s.size(); at += piece) {
        double sum = 0;
        for (size_t i = at; i < at + piece; i++)
            sum += double(s[i]) * s[i];
        out.push_back(std::sqrt(sum / piece));
    }
    return out;
}

inline double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; i++) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i++) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// The sum of both sides from the first sound on: the first block the machine
// sends may start with some silence.
inline std::vector<int32_t> mono(const Render& r)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < r.left.size(); i++)
        if (!out.empty() || std::abs(r.left[i] + r.right[i]) > 100)
            out.push_back(r.left[i] + r.right[i]);
    return out;
}

}  // namespace amiga_test
