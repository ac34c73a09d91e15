// Our players of the simple tracker formats on the Amiga machine, with the
// modules of tools/amiga_fixtures: one voice (Paula channel 0, the left
// side) of a 32-byte square wave.
#include <libmodplug/modplug.h>

#include <algorithm>
#include <cstdlib>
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

// Collections' names for these formats reach the Amiga plug-in.
TEST_F(AmigaPlay, TrackerNamesAreTaken)
{
    for (const char* name : {"dir/SFX.tune", "dir/tune.sfx", "dir/GMC.tune", "dir/tune.gmc", "dir/OKT.tune",
                             "dir/tune.okt"})
        EXPECT_TRUE(plugin->can_handle(name)) << name;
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
    const std::vector<double> arpeggio = cycle_frequencies(r.left, row(16) + 0.02, row(24) - 0.03);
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

// OKT.effects: 50 Hz ticks, six a row, three from row 48. Voice 0 alone on
// Paula channel 0 (left), voices 1 and 2 mixed on channel 1 (right).
TEST_F(AmigaPlay, OktalyzerEffectsPlayTickByTick)
{
    const Render r = render(fixture("OKT.effects"), 20.0);
    EXPECT_EQ(r.subtunes, 1);
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    const auto row = [begin = begin](double n) { return begin + 0.02 * (n < 48 ? 6 * n : 288 + 3 * (n - 48)); };
    // 53 rows to the jump, then the 16 of position 2.
    EXPECT_NEAR(double(r.left.size()) / kRate, 0.02 * (288 + 5 * 3 + 16 * 3), 0.03);
    // Each note is restarted a little before its row's estimate here.
    const auto pitch = [&](double from, double to) { return frequency(r.left, row(from) + 0.02, row(to) - 0.03); };
    EXPECT_NEAR(pitch(0, 4), wave_frequency(404), 2);
    const double full = level(r.left, row(0) + 0.01, row(2) - 0.01);
    EXPECT_NEAR(level(r.left, row(4) + 0.01, row(8) - 0.01) / full, 0.5, 0.05);
    // Period slides on every tick of the row, its first too.
    EXPECT_NEAR(pitch(9, 12), wave_frequency(392), 2);
    EXPECT_NEAR(pitch(13, 16), wave_frequency(422), 2);
    const std::vector<double> arpeggio = cycle_frequencies(r.left, row(16) + 0.02, row(20) - 0.03);
    ASSERT_FALSE(arpeggio.empty());
    EXPECT_NEAR(*std::max_element(arpeggio.begin(), arpeggio.end()), wave_frequency(320), 8);
    EXPECT_NEAR(*std::min_element(arpeggio.begin(), arpeggio.end()), wave_frequency(480), 6);
    // Note slides: a note a tick, or once.
    EXPECT_NEAR(pitch(21, 24), wave_frequency(570), 2);
    EXPECT_NEAR(pitch(24, 28), wave_frequency(302), 2);
    EXPECT_NEAR(pitch(28, 32), wave_frequency(453), 2);
    EXPECT_NEAR(pitch(33, 36), wave_frequency(285), 2);
    // Volume slides a tick, and once.
    EXPECT_LT(level(r.left, row(38) + 0.01, row(40) - 0.01), 50);
    EXPECT_NEAR(level(r.left, row(42) + 0.01, row(44) - 0.01) / full, 1.0, 0.05);
    EXPECT_NEAR(level(r.left, row(45) + 0.01, row(48) - 0.01) / full, 40.0 / 64, 0.05);
    // The speed, then the jump over position 1.
    EXPECT_NEAR(pitch(48, 53), wave_frequency(202), 2);
    EXPECT_NEAR(frequency(r.left, row(53) + 0.01, end - 0.01), wave_frequency(285), 2);
    // The mixed voices: one, silence, the other round its loop, released.
    EXPECT_NEAR(frequency(r.right, row(0) + 0.06, row(8)), wave_frequency(202), 3);
    EXPECT_LT(level(r.right, row(8) + 0.06, row(16)), 50);
    EXPECT_NEAR(frequency(r.right, row(16) + 0.06, row(24)), wave_frequency(404), 3);
    EXPECT_LT(level(r.right, row(24) + 0.08, row(32)), 50);
}

// The loudness of each 100 ms that reference.json in the tunes folder
// gives a tune (an independent player's).
std::vector<double> reference_envelope(const std::string& folder, const std::string& tune)
{
    std::ifstream in(folder + "/reference.json");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<double> values;
    const size_t entry = text.find("\"" + tune + "\"");
    const size_t list = entry == std::string::npos ? entry : text.find("\"rms100ms\":[", entry);
    if (list == std::string::npos)
        return values;
    const char* p = text.c_str() + list + 12;
    while (*p != ']' && *p) {
        char* after = nullptr;
        values.push_back(std::strtod(p, &after));
        p = *after == ',' ? after + 1 : after;
    }
    return values;
}

// A real module, when VELMORA_AMIGA_TUNES names a folder that holds it: one
// subsong, its end and its loudness over the first 20 s where an
// independent player puts them (115.2 s).
TEST_F(AmigaPlay, RealOktalyzerModuleEndsWithTheReferenceLoudness)
{
    const char* tunes = std::getenv("VELMORA_AMIGA_TUNES");
    const std::string path = std::string(tunes ? tunes : "") + "/OKT.Yes-PartII";
    if (!tunes || !fs::exists(path))
        GTEST_SKIP() << "no " << path;
    const Render r = render(path, 200.0);
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_NEAR(double(r.left.size()) / kRate, 115.2, 0.5);
    std::vector<double> ours = envelope(mono(r), 10);
    ours.resize(200);
    const std::vector<double> reference = reference_envelope(tunes, "OKT.Yes-PartII");
    ASSERT_EQ(reference.size(), 200u);
    EXPECT_GT(correlation(ours, reference), 0.85);
}

// The real Startrekker AM pair (the .nt beside the module): its end and its
// loudness near where an independent player puts them (4 s; its envelopes
// rise more slowly than ours).
TEST_F(AmigaPlay, RealStartrekkerAmPairEndsWithTheReferenceLoudness)
{
    const char* tunes = std::getenv("VELMORA_AMIGA_TUNES");
    const std::string path = std::string(tunes ? tunes : "") + "/MOD.flt_am_envelope";
    if (!tunes || !fs::exists(path))
        GTEST_SKIP() << "no " << path;
    const Render r = render(path, 20.0);
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_NEAR(double(r.left.size()) / kRate, 4.0, 0.3);
    std::vector<double> ours = envelope(mono(r), 10);
    const std::vector<double> reference = reference_envelope(tunes, "MOD.flt_am_envelope");
    ours.resize(reference.size());
    EXPECT_GT(correlation(ours, reference), 0.6);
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
        {"OKT.cut", "Oktalyzer"},        {"OKT.nolength", "Oktalyzer"},
        {"OKT.badorder", "Oktalyzer"},   {"OKT.nochannels", "Oktalyzer"},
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
