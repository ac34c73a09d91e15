// Our players of the simple tracker formats on the Amiga machine, with the
// modules of tools/amiga_fixtures: one voice (Paula channel 0, the left
// side) of a 32-byte square wave.
#include <libmodplug/modplug.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Amiga plug-in gets these formats: libmodplug cannot load them.
TEST(TrackerFormats, LibmodplugRefusesThem)
{
    for (const char* name : {"SFX.effects", "SFX.so31"}) {
        std::vector<char> data = file_bytes(fixture(name));
        ASSERT_FALSE(data.empty()) << name;
        ModPlugFile* module = ModPlug_Load(data.data(), int(data.size()));
        EXPECT_EQ(module, nullptr) << name;
        if (module)
            ModPlug_Unload(module);
    }
}

// SFX.effects: six ticks of 10 ms a row (the module's timer, 7094).
constexpr double kSoundFxRow = 6 * 0.01;

TEST_F(AmigaPlay, SoundFxEffectsPlayTickByTick)
{
    const Render r = render(fixture("SFX.effects"), 20.0);
    EXPECT_EQ(r.subtunes, 1);
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    // 57 rows to the break, then the 64 of position 1.
    EXPECT_NEAR(double(r.left.size()) / kRate, 121 * kSoundFxRow, 0.03);
    const auto row = [begin = begin](double n) { return begin + n * kSoundFxRow; };
    EXPECT_NEAR(frequency(r.left, row(0) + 0.01, row(8) - 0.01), wave_frequency(404), 2);
    const double full = level(r.left, row(3), row(8) - 0.01);
    // Volume down 32 from the instrument's 64.
    EXPECT_NEAR(frequency(r.left, row(8) + 0.01, row(16) - 0.01), wave_frequency(428), 2);
    EXPECT_NEAR(level(r.left, row(8) + 0.01, row(16) - 0.01) / full, 0.5, 0.05);
    // Arpeggio: 404, 320, 269 a tick each.
    const std::vector<double> arpeggio = cycle_frequencies(r.left, row(16), row(24) - 0.01);
    ASSERT_FALSE(arpeggio.empty());
    EXPECT_NEAR(*std::max_element(arpeggio.begin(), arpeggio.end()), wave_frequency(269), 8);
    EXPECT_NEAR(*std::min_element(arpeggio.begin(), arpeggio.end()), wave_frequency(404), 6);
    // Pitch bend up: 2 less a tick on the five ticks after each row's first.
    EXPECT_NEAR(frequency(r.left, row(24) + 0.01, row(24) + 0.02), wave_frequency(402), 6);
    EXPECT_NEAR(frequency(r.left, row(31) + 0.05, row(32) - 0.001), wave_frequency(324), 6);
    // Bend down 3 a tick for one row, then held.
    EXPECT_NEAR(frequency(r.left, row(33), row(40) - 0.01), wave_frequency(419), 2);
    // The step up to 302, then held by a step of no notes.
    EXPECT_NEAR(frequency(r.left, row(42), row(48) - 0.01), wave_frequency(302), 2);
    EXPECT_LT(level(r.left, row(48) + 0.01, row(52) - 0.01), 50);
    // Volume up 16 from instrument 2's 16.
    EXPECT_NEAR(level(r.left, row(52) + 0.01, row(57) - 0.01) / full, 0.5, 0.05);
    // The break: position 1 from row 57.
    EXPECT_NEAR(frequency(r.left, row(57) + 0.01, row(64)), wave_frequency(202), 2);
    EXPECT_LT(level(r.right, 0, end), 50);
}

// SFX.so31: instrument 17 of 31, the default timer (14565: 20.5 ms a tick).
TEST_F(AmigaPlay, SoundFx31InstrumentsPlayAtTheDefaultTimer)
{
    const Render r = render(fixture("SFX.so31"), 20.0);
    const double row_seconds = 6 * 14565 / 709379.0;
    const auto [begin, end] = sound_span(r.left);
    EXPECT_NEAR(double(r.left.size()) / kRate, 64 * row_seconds, 0.03);
    EXPECT_NEAR(frequency(r.left, begin + 0.02, begin + 8 * row_seconds - 0.02), wave_frequency(404), 2);
    EXPECT_NEAR(frequency(r.left, begin + 8 * row_seconds + 0.02, end - 0.02), wave_frequency(214), 2);
}

// The player's check refuses them: the song ends before a sound, with the
// bridge's log line.
TEST_F(AmigaPlay, DamagedTrackerModulesAreRefused)
{
    for (const char* name : {"SFX.cut", "SFX.nolength", "SFX.badorder", "SFX.badtag"}) {
        testing::internal::CaptureStderr();
        const Render r = render(fixture(name), 5.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.left.empty()) << name;
        EXPECT_NE(log.find("module check failed"), std::string::npos) << name;
    }
}

}  // namespace
