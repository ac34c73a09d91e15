// The Future Composer player on the Amiga machine, with the modules of
// tools/amiga_fixtures/future_composer.py: one voice (Paula channel 0,
// the left side) of known notes, six ticks of 20 ms a row.
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr double kRow = 6 * 0.02;

struct Notes {
    const char* file;
    double seconds;  // rows played before the song ends
};

void PrintTo(const Notes& notes, std::ostream* out)
{
    *out << notes.file;
}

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

// Step 0, six ticks a row: row 0 note 25 (period 404) held 24 ticks by the
// sequence, which then changes to one that swaps the waveform for a
// 16-byte one (an octave up); row 8 a jump that holds the note two octaves
// up (index 37, 202), its envelope jumping to 64 and sliding to 32; row 16
// vibrato of depth 8 (+-32 at this pitch); row 24 a portamento of +2 every
// second tick from row 25's byte. Step 1, three ticks a row, sound
// transpose 1: a pitch bend of 20 steps of +2, then at row 16 note 13 (808)
// from the sample pack's sub-sample.
TEST_F(AmigaPlay, FutureComposerEffectsPlayTickByTick)
{
    const Render r = render(fixture("FC14.effects"), 20.0);
    const auto [begin, end] = sound_span(r.left);
    EXPECT_NEAR(double(r.left.size()) / kRate, 32 * kRow + 32 * 0.06, 0.1);
    const auto at = [begin = begin](double seconds) { return begin + seconds; };
    EXPECT_NEAR(frequency(r.left, at(0.05), at(0.45)), wave_frequency(404), 2);
    EXPECT_NEAR(frequency(r.left, at(0.55), at(8 * kRow - 0.05)), 2 * wave_frequency(404), 3);
    EXPECT_NEAR(frequency(r.left, at(8 * kRow + 0.05), at(16 * kRow - 0.05)), wave_frequency(202), 2);
    EXPECT_NEAR(level(r.left, at(8 * kRow + 0.72), at(16 * kRow - 0.05)) /
                    level(r.left, at(8 * kRow + 0.02), at(8 * kRow + 0.06)),
                0.5, 0.05);
    // Vibrato: a cycle of ten ticks about the note, periods 372 to 436.
    EXPECT_NEAR(frequency(r.left, at(16 * kRow + 0.1), at(16 * kRow + 0.9)), wave_frequency(404), 3);
    const std::vector<double> cycles = cycle_frequencies(r.left, at(16 * kRow + 0.1), at(24 * kRow - 0.05));
    ASSERT_FALSE(cycles.empty());
    EXPECT_NEAR(*std::max_element(cycles.begin(), cycles.end()), wave_frequency(372), 6);
    EXPECT_NEAR(*std::min_element(cycles.begin(), cycles.end()), wave_frequency(436), 6);
    // Portamento: 24 steps over the 48 ticks to row 32.
    EXPECT_NEAR(frequency(r.left, at(24 * kRow + 0.02), at(24 * kRow + 0.08)), wave_frequency(405), 3);
    EXPECT_NEAR(frequency(r.left, at(32 * kRow - 0.08), at(32 * kRow - 0.01)), wave_frequency(450), 3);
    // The bend: 40 ticks, then held.
    const double step1 = 32 * kRow;
    EXPECT_NEAR(frequency(r.left, at(step1 + 0.85), at(step1 + 0.95)), wave_frequency(444), 3);
    EXPECT_NEAR(frequency(r.left, at(step1 + 16 * 0.06 + 0.05), at(step1 + 32 * 0.06 - 0.05)),
                wave_frequency(808), 1);
}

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
