// The TFMX player on the Amiga machine, with the songs of
// tools/amiga_fixtures/tfmx.py: 32-byte square waves (16-byte ones an octave
// up), six ticks of 20 ms a row. A voice's macro starts on the tick after
// its note and switches the sound on at the end of the next, so the render
// (from the first sound) starts two ticks into the song.
#include <algorithm>
#include <string>
#include <vector>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr double kTick = 0.02;
constexpr double kRow = 6 * kTick;
constexpr double kSegment = 8 * kRow;

// Where tick 0 of the song lies in the render.
double song_start(const Render& r)
{
    return sound_span(r.left).first - 2 * kTick;
}

double spread(const std::vector<double>& cycles)
{
    if (cycles.empty())
        return 0;
    const auto [low, high] = std::minmax_element(cycles.begin(), cycles.end());
    return *high - *low;
}

// Rows 0-7: note 24 (period 428); 8-15 note 12 (856); 16-23 a macro's
// fixed note 36 (214) at half volume; then again, transposed by 12.
TEST_F(AmigaPlay, TfmxPlaysNoteByNote)
{
    const Render r = render(fixture("mdat.notes"), 20.0);
    EXPECT_EQ(r.subtunes, 1);
    const double start = song_start(r);
    EXPECT_LT(start, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, 48 * kRow - 2 * kTick, 0.1);
    const auto row = [start](double n) { return start + n * kRow; };
    const int periods[] = {428, 856, 214, 214, 428, 214};
    for (int part = 0; part < 6; part++)
        EXPECT_NEAR(frequency(r.left, row(8 * part) + 0.05, row(8 * part + 8) - 0.05),
                    wave_frequency(periods[part]), 2)
            << "rows " << 8 * part;
    EXPECT_NEAR(level(r.left, row(16) + 0.05, row(24) - 0.05) / level(r.left, row(0) + 0.05, row(8) - 0.05),
                0.5, 0.05);
    // Row 8's macro switches the sound off on tick 49 and on at the end of tick 50.
    EXPECT_LT(level(r.left, start + 49 * kTick + 0.003, start + 50 * kTick - 0.003), 200);
    EXPECT_GT(level(r.left, start + 47 * kTick, start + 49 * kTick - 0.003), 5000);
    EXPECT_LT(level(r.right, 0, 5.0), 50);
}

// Each eight-row segment of mdat.effects checks a group of commands.
class TfmxEffects : public AmigaPlay {
protected:
    void SetUp() override
    {
        AmigaPlay::SetUp();
        if (IsSkipped())
            return;
        if (song.left.empty())
            song = render(fixture("mdat.effects"), 20.0);
        start = song_start(song);
        full = level(song.left, at(1, 0.05), at(1, 0.45));
    }
    // Seconds into a segment.
    double at(int segment, double seconds) const { return start + segment * kSegment + seconds; }
    double left(int segment, double from, double to) const
    {
        return frequency(song.left, at(segment, from), at(segment, to));
    }
    double loud(int segment, double from, double to, bool right = false) const
    {
        return level(right ? song.right : song.left, at(segment, from), at(segment, to));
    }
    static Render song;
    double start = 0, full = 0;
};
Render TfmxEffects::song;

// Wait, set and add volume; pattern portamento, vibrato, envelope and key
// up; a macro's wait for key up.
TEST_F(TfmxEffects, PatternCommandsAndWaits)
{
    // 0: volume 16 for 20 ticks, then 3 x 15 + 19.
    EXPECT_NEAR(loud(0, 0.08, 0.42) / loud(0, 0.46, 0.94), 0.25, 0.03);
    // 1: note 24, from row 4 a glide to note 36.
    EXPECT_NEAR(left(1, 0.05, 0.45), wave_frequency(428), 2);
    EXPECT_NEAR(left(1, 0.78, 0.94), wave_frequency(214), 3);
    // 2: vibrato of 16 a tick, eight ticks a swing: periods 414 to 441;
    // from row 4 an envelope of -4 a tick to silence.
    const std::vector<double> cycles = cycle_frequencies(song.left, at(2, 0.14), at(2, 0.46));
    ASSERT_FALSE(cycles.empty());
    EXPECT_NEAR(*std::max_element(cycles.begin(), cycles.end()), wave_frequency(414), 6);
    EXPECT_NEAR(*std::min_element(cycles.begin(), cycles.end()), wave_frequency(441), 6);
    EXPECT_LT(loud(2, 0.84, 0.94), 50);
    // 3: key up at row 4 ends the macro's wait: volume 16.
    EXPECT_NEAR(loud(3, 0.56, 0.94) / loud(3, 0.06, 0.46), 0.25, 0.03);
}

// Paula's loop: the wait for two loops of a 2048-byte sample, the
// one-shot after it, the sample loop, added length and start.
TEST_F(TfmxEffects, SampleCommandsFollowPaula)
{
    EXPECT_NEAR(left(4, 0.06, 0.5), wave_frequency(428), 2);
    EXPECT_NEAR(loud(4, 0.56, 0.76) / loud(4, 0.06, 0.52), 0.25, 0.03);
    EXPECT_LT(loud(4, 0.8, 0.94), 50);
    EXPECT_NEAR(left(5, 0.12, 0.34), 2 * wave_frequency(428), 4);
    EXPECT_NEAR(left(5, 0.42, 0.70), wave_frequency(428), 2);
    EXPECT_NEAR(left(5, 0.78, 0.94), 2 * wave_frequency(428), 4);
}

// Split key and volume, continue, gosub; the macro's glide, set period,
// vibrato and reset; play macro on another voice, loops, the delayed DMA
// off, key up of another voice; branch if the same macro, the previous
// note, loop while the key is down.
TEST_F(TfmxEffects, MacroFlow)
{
    EXPECT_NEAR(left(6, 0.08, 0.46), wave_frequency(214), 3);
    EXPECT_NEAR(left(6, 0.54, 0.94), wave_frequency(428), 2);
    EXPECT_NEAR(loud(6, 0.54, 0.94) / full, 0.75, 0.05);

    EXPECT_NEAR(left(7, 0.3, 0.46), wave_frequency(214), 3);
    const double gliding = left(7, 0.06, 0.12);
    EXPECT_GT(gliding, 1.1 * wave_frequency(428));
    EXPECT_LT(gliding, 0.9 * wave_frequency(214));
    EXPECT_GT(spread(cycle_frequencies(song.left, at(7, 0.53), at(7, 0.7))), 10);
    EXPECT_LT(spread(cycle_frequencies(song.left, at(7, 0.74), at(7, 0.94))), 4);
    EXPECT_NEAR(left(7, 0.74, 0.94), wave_frequency(400), 2);

    // Twenty ticks of sound, then off; voice 1 (right) softer from then.
    EXPECT_GT(loud(8, 0.06, 0.42), 5000);
    EXPECT_LT(loud(8, 0.5, 0.94), 50);
    EXPECT_NEAR(frequency(song.right, at(8, 0.1), at(8, 0.44)), wave_frequency(428), 2);
    EXPECT_NEAR(loud(8, 0.5, 0.94, true) / loud(8, 0.1, 0.44, true), 0.25, 0.03);

    EXPECT_NEAR(left(9, 0.06, 0.46), wave_frequency(428), 2);
    EXPECT_NEAR(left(9, 0.54, 0.70), wave_frequency(428), 2);
    EXPECT_NEAR(loud(9, 0.78, 0.94) / loud(9, 0.54, 0.70), 0.25, 0.03);
    EXPECT_LT(loud(9, 0.1, 0.9, true), 50);
}

// Pattern gosub, loop and continue; a track going on transposed; fades by
// pattern and track step; a track stopping its voice; a macro's envelope;
// the speed and 7-voice tempo steps, a step loop and the stop.
TEST_F(TfmxEffects, SongFlow)
{
    EXPECT_NEAR(left(10, 0.06, 0.24), wave_frequency(428), 2);
    EXPECT_NEAR(left(10, 0.3, 0.46), wave_frequency(428), 2);
    EXPECT_NEAR(left(10, 0.54, 0.70), wave_frequency(214), 3);
    // The second gosub restarts the note on row 2: one tick of silence.
    EXPECT_LT(loud(10, 0.263, 0.277), 200);
    EXPECT_GT(loud(10, 0.2, 0.25), 5000);

    EXPECT_NEAR(loud(11, 0.8, 0.94) / loud(11, 0.04, 0.11), 0.5, 0.05);
    EXPECT_NEAR(frequency(song.right, at(11, 0.56), at(11, 0.94)), wave_frequency(214), 3);

    EXPECT_NEAR(loud(12, 0.8, 0.94) / full, 1.0, 0.1);
    const double rising = loud(12, 0.14, 0.24) / full;
    EXPECT_GT(rising, 0.15);
    EXPECT_LT(rising, 0.4);
    EXPECT_LT(loud(12, 0.1, 0.9, true), 50);

    // Three ticks of 25 ms a row, the segment twice, then the end.
    const double row = 3 * 0.025;
    for (double from : {0.0, 8 * row}) {
        EXPECT_NEAR(left(13, from + 0.06, from + 4 * row - 0.02), wave_frequency(428), 3);
        EXPECT_NEAR(left(13, from + 4 * row + 0.06, from + 8 * row - 0.02), wave_frequency(214), 4);
    }
    EXPECT_NEAR(double(song.left.size()) / kRate, start + 13 * kSegment + 16 * row, 0.1);
}

// Song and samples in one file play as the pair does.
TEST_F(TfmxEffects, SingleFilePlaysAsThePair)
{
    const Render single = render(fixture("TFHD.effects"), 20.0);
    // The same but for a fraction of a tick: loading the pair takes its own time.
    ASSERT_NEAR(double(single.left.size()), double(song.left.size()), 0.01 * kRate);
    for (double t = 0; t + 0.1 < double(song.left.size()) / kRate; t += 0.1) {
        EXPECT_NEAR(level(single.left, t, t + 0.1), level(song.left, t, t + 0.1), 300) << t;
        EXPECT_NEAR(level(single.right, t, t + 0.1), level(song.right, t, t + 0.1), 300) << t;
    }
}

// Voices 3-6 of a 7-voice song mixed into Paula's fourth channel (left), a
// quarter of a channel's loudness each, half its ring (93 ms) late; voice 1
// on Paula's second (right). The mixed voices follow Paula's loop: the wait
// for two loops of the long sample, then the one-shot's silence.
TEST_F(AmigaPlay, TfmxMixesSevenVoices)
{
    const Render r = render(fixture("mdat.sevenvoices"), 10.0);
    const double start = sound_span(r.right).first - 2 * kTick;
    const double mixed = start + 1024 / (3546895.0 / 322);
    EXPECT_NEAR(frequency(r.right, start + 0.1, start + kSegment - 0.05), wave_frequency(214), 3);
    EXPECT_NEAR(frequency(r.left, mixed + 0.1, mixed + kSegment - 0.05), wave_frequency(428), 3);
    EXPECT_NEAR(level(r.left, mixed + 0.1, mixed + kSegment - 0.05) /
                    level(r.right, start + 0.1, start + kSegment - 0.05), 0.25, 0.03);
    EXPECT_LT(level(r.right, start + kSegment + 0.1, start + 3 * kSegment), 50);
    EXPECT_NEAR(frequency(r.left, mixed + kSegment + 0.1, mixed + 2 * kSegment - 0.05), wave_frequency(214), 3);
    const double third = mixed + 2 * kSegment;
    EXPECT_NEAR(level(r.left, third + 0.56, third + 0.76) / level(r.left, third + 0.06, third + 0.52), 0.25, 0.04);
    EXPECT_LT(level(r.left, third + 0.8, third + 0.94), 50);
}

// The old header's rules: fine tune and vibrato add to the period; a macro
// starts on its note's tick and switches the sound on at once.
TEST_F(AmigaPlay, TfmxOldSongAddsToPeriods)
{
    const Render r = render(fixture("mdat.old"), 10.0);
    const double start = sound_span(r.left).first - kTick;
    EXPECT_NEAR(frequency(r.left, start + 0.05, start + 8 * kRow - 0.05), wave_frequency(448), 2);
    const std::vector<double> cycles = cycle_frequencies(r.left, start + 8 * kRow + 0.03, start + 8 * kRow + 0.19);
    ASSERT_FALSE(cycles.empty());
    // Four ticks up to 400 + 64 (scaled it would be 412).
    EXPECT_NEAR(*std::min_element(cycles.begin(), cycles.end()), wave_frequency(464), 6);
    EXPECT_NEAR(frequency(r.left, start + 8 * kRow + 0.3, start + 16 * kRow - 0.05), wave_frequency(400), 2);
    EXPECT_NEAR(double(r.left.size()) / kRate, 16 * kRow - kTick, 0.1);
}

// A step loop that jumps back forever ends the song where it jumps, and so
// do all tracks stopping; the render stops with the end.
TEST_F(AmigaPlay, TfmxSongsEndByLoopAndStop)
{
    const struct {
        const char* file;
        double rows;
    } cases[] = {{"mdat.loop", 8}, {"mdat.stopped", 4}};
    for (const auto& c : cases) {
        const Render r = render(fixture(c.file), 10.0);
        EXPECT_NEAR(double(r.left.size()) / kRate, c.rows * kRow - 2 * kTick, 0.1) << c.file;
    }
}

// Three subsongs of six entries (a placeholder, a repeat and one whose
// last step lies before its first are left out), each to its end.
TEST_F(AmigaPlay, TfmxSubsongsPlayInTurn)
{
    const Render r = render(fixture("songs.tfx"), 10.0);
    EXPECT_EQ(r.subtunes, 3);
    const double start = sound_span(r.left).first;
    EXPECT_NEAR(frequency(r.left, start + 0.05, start + 0.85), wave_frequency(428), 2);
    EXPECT_NEAR(frequency(r.left, start + 1.05, start + 1.8), wave_frequency(856), 2);
    EXPECT_NEAR(frequency(r.left, start + 2.05, start + 2.35), wave_frequency(214), 3);
    ASSERT_GE(r.subtune_at.size(), 4u);
    EXPECT_EQ(r.subtune_at[0], 0);
    EXPECT_EQ(r.subtune_at[2], 1);
    EXPECT_EQ(r.subtune_at.back(), 2);
    EXPECT_NEAR(double(r.left.size()) / kRate, 2 * kSegment + 8 * 3 * kTick, 0.15);
}

// The player's check refuses them, and a song without its sample file: the
// song ends before a sound, with the bridge's log line.
TEST_F(AmigaPlay, DamagedTfmxSongsAreRefused)
{
    for (const char* name : {"mdat.cut", "mdat.badoffset", "mdat.wrapping", "mdat.nosongs", "mdat.nosmpl"}) {
        testing::internal::CaptureStderr();
        const Render r = render(fixture(name), 5.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.left.empty()) << name;
        EXPECT_NE(log.find("uade_song_end: module check failed (1)"), std::string::npos) << name;
        if (std::string(name) == "mdat.nosmpl") {
            EXPECT_NE(log.find("couldn't open file (" + fixture("smpl.nosmpl") + ")"), std::string::npos);
        }
    }
}

}  // namespace
