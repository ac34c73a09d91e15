// The Future Composer player on the Amiga machine, with the modules of
// tools/module_fixtures/make_future_composer.py: one voice (Paula channel 0,
// the left side) of known notes, six ticks of 20 ms a row.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr double kRow = 6 * 0.02;

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_TEST_DIR) + "/fixtures/" + name;
}

// A 32-byte waveform at a Paula period.
double wave_frequency(int period)
{
    return 3546895.0 / (period * 32.0);
}

// Mean size of the samples between two times.
double level(const std::vector<int16_t>& s, double from, double to)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(from * kRate); i < size_t(to * kRate) && i < s.size(); i++, count++)
        sum += std::abs(s[i]);
    return count ? sum / double(count) : 0;
}

struct Notes {
    const char* file;
    double seconds;  // rows played before the song ends
};

class FutureComposerNotes : public AmigaPlay, public ::testing::WithParamInterface<Notes> {};

// Row 0: note 25 (period 404); row 8: a fixed pitch, index 36 (214); row
// 16: note 30, an octave up from the second tick (151), volume 32 for 50
// ticks, then 64; the next step transposes note 25 by 12 (202). 1.4 ends
// that step at row 16.
TEST_P(FutureComposerNotes, PlayNoteByNote)
{
    const Render r = render(fixture(GetParam().file), 20.0);
    EXPECT_EQ(r.subtunes, 1);
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, GetParam().seconds, 0.1);
    const auto row = [begin = begin](double n) { return begin + n * kRow; };
    EXPECT_NEAR(frequency(r.left, row(0) + 0.05, row(8) - 0.05), wave_frequency(404), 2);
    EXPECT_NEAR(frequency(r.left, row(8) + 0.05, row(16) - 0.05), wave_frequency(214), 2);
    EXPECT_NEAR(frequency(r.left, row(16) + 0.05, row(32) - 0.05), wave_frequency(151), 3);
    EXPECT_NEAR(frequency(r.left, row(32) + 0.05, row(40)), wave_frequency(202), 2);
    // The sustained volume, then the envelope's next step (50 ticks = 1 s on).
    const double soft = level(r.left, row(16) + 0.1, row(16) + 0.9);
    const double loud = level(r.left, row(16) + 1.1, row(32) - 0.05);
    EXPECT_NEAR(soft / loud, 0.5, 0.05);
    // Nothing on the other side: the other voices have no notes.
    EXPECT_LT(level(r.right, 0, end), 50);
}

INSTANTIATE_TEST_SUITE_P(Versions, FutureComposerNotes,
                         ::testing::Values(Notes{"FC14.notes", 48 * kRow}, Notes{"SMOD.notes", 64 * kRow}));

// The player's check refuses them: the song ends before a sound, with the
// bridge's log line.
TEST_F(AmigaPlay, DamagedFutureComposerModulesAreRefused)
{
    for (const char* name : {"FC14.cut", "FC14.badoffset", "FC14.nosteps"}) {
        testing::internal::CaptureStderr();
        const Render r = render(fixture(name), 5.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.left.empty()) << name;
        EXPECT_NE(log.find("uade_song_end: module check failed (1)"), std::string::npos) << name;
    }
}

// A real module, when VELMORA_AMIGA_TUNES names a folder that holds it: one
// subsong, and its end where independent players put it (225.3-225.6 s).
TEST_F(AmigaPlay, RealFutureComposerModuleEnds)
{
    const char* tunes = std::getenv("VELMORA_AMIGA_TUNES");
    const std::string path = std::string(tunes ? tunes : "") + "/FC.Chambers_of_Shaolin-test_of_balance";
    if (!tunes || !fs::exists(path))
        GTEST_SKIP() << "no " << path;
    const Render r = render(path, 300.0);
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_NEAR(double(r.left.size()) / kRate, 225.4, 0.5);
}

}  // namespace
