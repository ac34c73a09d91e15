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
    for (const char* name : {"SFX.effects", "SFX.so31", "GMC.effects"}) {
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
    EXPECT_NEAR(frequency(r.left, begin + 0.02, begin + 8 * row_seconds - 0.02),
                wave_frequency(404), 2);
    EXPECT_NEAR(frequency(r.left, begin + 8 * row_seconds + 0.02, end - 0.02), wave_frequency(214),
                2);
}

// GMC.effects: 50 Hz ticks, six a row, then three from row 32.
TEST_F(AmigaPlay, GameMusicCreatorEffectsPlayTickByTick)
{
    const Render r = render(fixture("GMC.effects"), 20.0);
    EXPECT_EQ(r.subtunes, 1);
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    const auto tick = [begin = begin](double n) { return begin + n * 0.02; };
    const auto row = [&tick](double n) { return tick(n < 32 ? 6 * n : 192 + 3 * (n - 32)); };
    // 49 rows to the break, 5 to the jump, the 64 of position 3.
    EXPECT_NEAR(double(r.left.size()) / kRate, 0.02 * (192 + 17 * 3 + 5 * 3 + 64 * 3), 0.03);
    EXPECT_NEAR(frequency(r.left, row(0) + 0.01, row(8) - 0.01), wave_frequency(404), 2);
    const double full = level(r.left, row(0) + 0.01, row(8) - 0.01);
    EXPECT_NEAR(frequency(r.left, row(8) + 0.01, row(16) - 0.01), wave_frequency(428), 2);
    EXPECT_NEAR(level(r.left, row(8) + 0.01, row(16) - 0.01) / full, 0.5, 0.05);
    // Slide up: 2 less on each tick after a row's first.
    EXPECT_NEAR(frequency(r.left, tick(96 + 1), tick(96 + 2)), wave_frequency(402), 6);
    EXPECT_NEAR(frequency(r.left, row(23) + 0.025, row(24) - 0.002), wave_frequency(324), 6);
    // Slide down 3 a tick for a row, then held.
    EXPECT_NEAR(frequency(r.left, row(25), row(32) - 0.01), wave_frequency(419), 2);
    // The speed: rows of three ticks from row 32.
    EXPECT_NEAR(frequency(r.left, row(32) + 0.01, row(40) - 0.01), wave_frequency(302), 2);
    EXPECT_LT(level(r.left, row(40) + 0.01, row(44) - 0.01), 50);
    EXPECT_NEAR(frequency(r.left, row(44) + 0.01, row(49) - 0.01), wave_frequency(202), 2);
    // The break, then the jump over position 2 to 3 (instrument 2 at 16).
    EXPECT_NEAR(frequency(r.left, row(49) + 0.01, row(54) - 0.01), wave_frequency(240), 2);
    EXPECT_NEAR(frequency(r.left, row(54) + 0.01, end - 0.01), wave_frequency(214), 2);
    EXPECT_NEAR(level(r.left, row(54) + 0.01, end - 0.01) / full, 0.25, 0.03);
    EXPECT_LT(level(r.right, 0, end), 50);
}

// The player's check refuses them: the song ends before a sound, with the
// bridge's log line.
TEST_F(AmigaPlay, DamagedTrackerModulesAreRefused)
{
    const struct {
        const char* file;
        const char* player;
    } cases[] = {
        {"SFX.cut", "SoundFX"},
        {"SFX.nolength", "SoundFX"},
        {"SFX.badorder", "SoundFX"},
        {"SFX.badtag", "SoundFX"},
        {"GMC.cut", "GameMusicCreator"},
        {"GMC.noorders", "GameMusicCreator"},
        {"GMC.halfpattern", "GameMusicCreator"},
        {"GMC.loud", "GameMusicCreator"},
        {"GMC.pastend", "GameMusicCreator"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const Render r = render(fixture(c.file), 5.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.left.empty()) << c.file;
        EXPECT_NE(log.find(std::string("player: ") + c.player), std::string::npos) << c.file << "\n"
                                                                                   << log;
        EXPECT_NE(log.find("uade_song_end: module check failed (1)"), std::string::npos) << c.file;
    }
}

} // namespace
