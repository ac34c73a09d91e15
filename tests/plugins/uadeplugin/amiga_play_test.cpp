// Songs played through the registered plug-in on the Amiga machine, with the
// score and players the build assembles.
//
// The reader here is not paced like an audio device: while the machine starts
// or changes subsong the hand-off answers at once with silent blocks. The
// fixtures sound without a pause, so silent blocks are left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uadeplugin.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

bool silent(const std::vector<uint8_t>& block)
{
    for (uint8_t byte : block)
        if (byte != 0)
            return false;
    return true;
}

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
        std::vector<uint8_t> buffer(uadeplugin::kSoundBlockBytes);
        while (r.left.size() < size_t(limit_seconds * kRate)) {
            const int got = plugin->fill_buffer(buffer.data(), int(buffer.size()));
            if (got <= 0)
                break;
            if (silent(buffer))
                continue;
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

double frequency(const std::vector<int16_t>& s, double from, double to)
{
    int rises = 0;
    size_t first = 0, last = 0;
    for (size_t i = size_t(from * kRate) + 1; i < size_t(to * kRate) && i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (rises++ == 0)
                first = i;
            last = i;
        }
    return rises < 2 ? 0 : (rises - 1) * double(kRate) / double(last - first);
}

// Seconds from the start to the first and past the last sample above a level.
std::pair<double, double> sound_span(const std::vector<int16_t>& s)
{
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (std::abs(s[i]) > 1000) {
            first = std::min(first, i);
            last = i;
        }
    return {double(first) / kRate, double(last + 1) / kRate};
}

TEST_F(AmigaPlay, CustomModulePlaysEachSubsongToItsEnd)
{
    const Render r = render(std::string(VELMORA_TEST_DIR) + "/fixtures/CUST.tones", 20.0);
    EXPECT_EQ(r.subtunes, 3);
    // Subsongs of 1, 1.5 and 2 seconds at 1108, 1478 and 2217 Hz, one after the other, then the end
    // (a subsong change drops what the hand-off held: up to two blocks).
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(end - begin, 4.4, 0.15);
    EXPECT_NEAR(double(r.left.size()) / kRate, 4.4, 0.2);
    EXPECT_NEAR(frequency(r.left, begin + 0.1, begin + 0.9), 1108.4, 5);
    EXPECT_NEAR(frequency(r.left, begin + 1.2, begin + 2.1), 1477.9, 5);
    EXPECT_NEAR(frequency(r.right, begin + 2.7, begin + 4.0), 2216.8, 5);
    ASSERT_GE(r.subtune_at.size(), 7u);
    EXPECT_EQ(r.subtune_at[0], 0);
    EXPECT_EQ(r.subtune_at[3], 1);
    EXPECT_EQ(r.subtune_at[6], 2);
}

TEST_F(AmigaPlay, ChosenSubsongStartsThere)
{
    ASSERT_EQ(plugin->init_file((std::string(VELMORA_TEST_DIR) + "/fixtures/CUST.tones").c_str()), 0);
    std::vector<uint8_t> buffer(uadeplugin::kSoundBlockBytes);
    ASSERT_GT(plugin->fill_buffer(buffer.data(), int(buffer.size())), 0);
    ASSERT_EQ(plugin->set_position(0, 2), 1);
    std::vector<int16_t> left;
    while (left.size() < size_t(5 * kRate)) {
        const int got = plugin->fill_buffer(buffer.data(), int(buffer.size()));
        if (got <= 0)
            break;
        if (silent(buffer))
            continue;
        for (int i = 0; i + 3 < got; i += 4)
            left.push_back(int16_t(buffer[size_t(i)] | buffer[size_t(i) + 1] << 8));
    }
    // Only the last subsong (2 s at 2217 Hz) is left to play.
    const auto [begin, end] = sound_span(left);
    EXPECT_NEAR(end - begin, 2.0, 0.2);
    EXPECT_NEAR(frequency(left, begin + 0.2, end - 0.2), 2216.8, 5);
}

}  // namespace
