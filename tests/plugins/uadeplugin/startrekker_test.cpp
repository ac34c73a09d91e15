// The Startrekker AM player on the Amiga machine, with the pair of
// tools/amiga_fixtures/startrekker.py: voice 0 (the left side), six ticks
// of 20 ms a row, three from row 48 and 25 ms ticks from row 52.
#include <string>

#include "amiga_render.h"
#include "player/plugin_helpers.h"
#include "plugins/modplugin/modplugin.h"

namespace {

using namespace amiga_test;

class StartrekkerAm : public RenderedSong {
protected:
    StartrekkerAm() : RenderedSong("STAM.effects", 2, 22) {}
};

// Row 52 starts at tick 300; five rows of 75 ms to the break, then the
// eight of position 1, which jump back to the start: the end.
constexpr double kSecondPattern = 300 + 5 * 3.75;

TEST_F(StartrekkerAm, PlaysToItsEndAtItsSpeeds)
{
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, (kSecondPattern + 8 * 3.75) * 0.02, 0.05);
    EXPECT_NEAR(left(288.5, 299.5), wave_frequency(428), 3);
    EXPECT_NEAR(left(301, kSecondPattern - 1), wave_frequency(404), 2);
    EXPECT_NEAR(left(kSecondPattern + 0.5, kSecondPattern + 7), wave_frequency(428), 3);
}

// Position 1: a slide down of 4 on the row's two later ticks, then vibrato
// about 436, 16 either way.
TEST_F(StartrekkerAm, SlideDownAndVibrato)
{
    const double row = 3.75;
    EXPECT_NEAR(left(kSecondPattern + 2 * row + 2.6, kSecondPattern + 3 * row), wave_frequency(436), 4);
    const std::vector<double> vibrato =
        cycle_frequencies(r.left, at(kSecondPattern + 3 * row + 1), at(kSecondPattern + 6 * row));
    ASSERT_FALSE(vibrato.empty());
    EXPECT_NEAR(*std::max_element(vibrato.begin(), vibrato.end()), wave_frequency(436 - 16), 4);
    EXPECT_NEAR(*std::min_element(vibrato.begin(), vibrato.end()), wave_frequency(436 + 16), 4);
}

// The set volume, the slide up, the tone portamento and the arpeggio.
TEST_F(StartrekkerAm, TrackerEffectsMoveTheSynthesisedNote)
{
    EXPECT_NEAR(left(2, 22), wave_frequency(428), 2);
    EXPECT_NEAR(volume(26, 46), 31.5, 1.5);
    // 2 less on each tick after a row's first, four rows.
    EXPECT_NEAR(left(70.2, 71.8), wave_frequency(388), 6);
    EXPECT_NEAR(left(72.5, 77.5), wave_frequency(404), 3);
    EXPECT_NEAR(left(91, 95.5), wave_frequency(320), 3);
    const std::vector<double> arpeggio = cycle_frequencies(r.left, at(97), at(119));
    ASSERT_FALSE(arpeggio.empty());
    EXPECT_NEAR(*std::max_element(arpeggio.begin(), arpeggio.end()), wave_frequency(285), 10);
    EXPECT_NEAR(*std::min_element(arpeggio.begin(), arpeggio.end()), wave_frequency(428), 6);
}

// Instrument 2 from 0: to 128 by 16 a tick, to 64 by 8, sustained for ten
// ticks, released by 8 a tick.
TEST_F(StartrekkerAm, EnvelopeRisesSustainsAndReleases)
{
    EXPECT_NEAR(volume(120.1, 120.9), 63 * 16 / 256.0, 1.5);
    EXPECT_NEAR(volume(127.1, 127.9), 63 * 128 / 256.0, 2);
    EXPECT_NEAR(volume(138, 146), 63 * 64 / 256.0, 1.5);
    EXPECT_LT(volume(158, 166), 1);
}

// Vibrato of 64 deep, a cycle in 16 ticks; a fall of 2 more a tick; a
// 64-byte saw an octave down; noise; a plain sample sliding its volume down.
TEST_F(StartrekkerAm, VibratoFallWaveformsAndSamples)
{
    const std::vector<double> vibrato = cycle_frequencies(r.left, at(169), at(191));
    ASSERT_FALSE(vibrato.empty());
    EXPECT_NEAR(*std::max_element(vibrato.begin(), vibrato.end()), wave_frequency(428 - 63), 15);
    EXPECT_NEAR(*std::min_element(vibrato.begin(), vibrato.end()), wave_frequency(428 + 63), 15);
    EXPECT_NEAR(left(192 + 20, 192 + 22), wave_frequency(428 + 2 * 22), 8);
    EXPECT_NEAR(left(218, 238), wave_frequency(856), 2);
    EXPECT_GT(volume(242, 262), 10);
    EXPECT_NEAR(left(264.2, 269.8), wave_frequency(428), 3);
    EXPECT_NEAR(volume(264.2, 264.8), 31.5, 2);
    EXPECT_LT(volume(282, 287), 1);
}

// A companion cut short or without its header: the pair is refused with a
// log line before the machine starts.
TEST_F(AmigaPlay, DamagedCompanionIsRefused)
{
    for (const char* name : {"STAM.cutnt", "STAM.badnt"}) {
        testing::internal::CaptureStderr();
        EXPECT_NE(plugin->init_file(fixture(name).c_str()), 0) << name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("damaged Startrekker companion"), std::string::npos) << name;
        plugin->close_song();
    }
}

TEST(StartrekkerCompanion, IsReadFromBesideTheModule)
{
    const struct {
        const char* name;
        StartrekkerCompanion companion;
    } cases[] = {
        {"STAM.effects", StartrekkerCompanion::kAm},
        {"STAM.cutnt", StartrekkerCompanion::kDamaged},
        {"STAM.badnt", StartrekkerCompanion::kDamaged},
        {"SFX.effects", StartrekkerCompanion::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startrekker_companion(fixture(c.name).c_str()), c.companion) << c.name;
}

// "name.mod" goes to the module plug-in unless its AM companion lies beside it.
TEST(StartrekkerCompanion, TakesTheModuleFromTheModulePlugin)
{
    const fs::path folder = fs::temp_directory_path() / ("velmora_startrekker_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string module = (folder / "tune.mod").string();
    fs::copy_file(fixture("STAM.effects"), module);
    Plugin* modplug = modplugin::get_plugin();
    ASSERT_NE(modplug, nullptr);
    EXPECT_TRUE(modplug->can_handle(module.c_str()));
    fs::copy_file(fixture("STAM.effects.nt"), module + ".nt");
    EXPECT_FALSE(modplug->can_handle(module.c_str()));
    fs::remove_all(folder);
}

}  // namespace
