// The SidMon 2 player on the Amiga machine, with the module of
// tools/amiga_fixtures/sidmon2.py: voice 0 on the left (Paula channel 0)
// and voice 1 on the right (channel 1), four positions of 16 rows, a row
// six ticks of 20 ms until the last position sets three.

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr double kTick = 0.02;
constexpr double kRow = 6 * kTick;
constexpr double kPosition = 16 * kRow;

class SidMon2 : public RenderedSong {
protected:
    SidMon2() : RenderedSong("SID2.effects", 2.5, 22.5) {}
    // Seconds from the start of a position.
    double at(int position, double seconds) const { return RenderedSong::at((position * kPosition + seconds) / kTick); }
    double volume(int position, double from, double to) const
    {
        return RenderedSong::volume((position * kPosition + from) / kTick, (position * kPosition + to) / kTick);
    }
};

// The song's four positions, then its end.
TEST_F(SidMon2, PlaysItsPositionsAndEnds)
{
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, 3 * kPosition + 16 * 3 * kTick, 0.1);
}

// Note 49 (period 360); pitch down 3 a tick on rows 4-6 (405 by row 7); a
// note slide to note 61 (180); an arpeggio of +12 +0 on row 12, an octave
// up on its ticks 1 and 4.
TEST_F(SidMon2, RowEffectsMoveThePitch)
{
    EXPECT_NEAR(frequency(r.left, at(0, 0.05), at(0, 4 * kRow - 0.02)), wave_frequency(360), 2);
    EXPECT_NEAR(frequency(r.left, at(0, 7 * kRow + 0.02), at(0, 8 * kRow - 0.02)), wave_frequency(405), 2);
    EXPECT_NEAR(frequency(r.left, at(0, 11 * kRow + 0.02), at(0, 12 * kRow - 0.02)), wave_frequency(180), 3);
    const double arpeggio = 12 * kRow;
    EXPECT_NEAR(frequency(r.left, at(0, arpeggio + kTick + 0.003), at(0, arpeggio + 2 * kTick - 0.003)),
                wave_frequency(180), 15);
    EXPECT_NEAR(frequency(r.left, at(0, arpeggio + 2 * kTick + 0.003), at(0, arpeggio + 4 * kTick - 0.003)),
                wave_frequency(360), 8);
    EXPECT_NEAR(frequency(r.left, at(0, 13 * kRow + 0.02), at(0, 16 * kRow - 0.02)), wave_frequency(360), 2);
}

// Note 37 transposed by 12; the envelope: 8 a tick up to 128 (volume 32),
// 4 down to 64 (16), held 25 ticks, 2 down to 0.
TEST_F(SidMon2, EnvelopeShapesTheVolume)
{
    EXPECT_NEAR(frequency(r.left, at(1, 0.7), at(1, 1.1)), wave_frequency(360), 2);
    EXPECT_NEAR(volume(1, 14 * kTick, 17 * kTick), 31, 3);
    EXPECT_NEAR(volume(1, 34 * kTick, 55 * kTick), 16, 1.5);
    EXPECT_NEAR(volume(1, 65 * kTick, 70 * kTick), 16 - (67.5 - 57) / 2, 2);
    EXPECT_LT(volume(1, 91 * kTick, 95 * kTick), 1);
}

// After an envelope that ends at once: volume up 12 a tick (rows 2-5: 60),
// down 24 (row 7: 30), set to 16 (row 9).
TEST_F(SidMon2, VolumeEffectsAfterTheEnvelope)
{
    EXPECT_LT(volume(2, 0.1, 2 * kRow - 0.01), 1);
    EXPECT_NEAR(volume(2, 6 * kRow + 0.01, 7 * kRow - 0.01), 60, 3);
    EXPECT_NEAR(volume(2, 8 * kRow + 0.01, 9 * kRow - 0.01), 30, 2);
    EXPECT_NEAR(volume(2, 10 * kRow, 16 * kRow - 0.02), 16, 1.5);
}

// The attack set to 128 by 128 (volume 32); the sample negated a byte a
// tick from its first: flat after 16 ticks, the square upside down after 32.
TEST_F(SidMon2, NegationChangesTheSampleAsItPlays)
{
    const double upside_down = swing(r.left, at(3, 31 * kTick), at(3, 33 * kTick));
    EXPECT_NEAR(63 * upside_down / full, 32, 3);
    EXPECT_LT(swing(r.left, at(3, 15 * kTick + 0.004), at(3, 16 * kTick + 0.004)), 0.25 * upside_down);
    EXPECT_NEAR(frequency(r.left, at(3, 31 * kTick), at(3, 33 * kTick)), wave_frequency(360), 4);
}

// The wave list: the 16-byte square (an octave up) from tick 24, the 32-byte
// one again from tick 73.
TEST_F(SidMon2, WaveListChangesTheSample)
{
    EXPECT_NEAR(frequency(r.right, at(0, 0.05), at(0, 0.45)), wave_frequency(360), 2);
    EXPECT_NEAR(frequency(r.right, at(0, 0.55), at(0, 1.4)), 2 * wave_frequency(360), 3);
    EXPECT_NEAR(frequency(r.right, at(0, 1.55), at(0, kPosition - 0.04)), wave_frequency(360), 2);
}

// The arpeggio list 0, 12, 24 on note 37 (720), a step at ticks 24, 49, 74;
// the vibrato list 3 every second tick; the pitch bend 1, 2, 3 a row of
// three ticks.
TEST_F(SidMon2, InstrumentListsAndBendMoveThePitch)
{
    EXPECT_NEAR(frequency(r.right, at(1, 0.05), at(1, 0.44)), wave_frequency(720), 1);
    EXPECT_NEAR(frequency(r.right, at(1, 0.53), at(1, 0.95)), wave_frequency(360), 2);
    EXPECT_NEAR(frequency(r.right, at(1, 1.03), at(1, 1.45)), wave_frequency(180), 3);
    EXPECT_NEAR(frequency(r.right, at(1, 1.53), at(1, kPosition - 0.04)), wave_frequency(720), 1);
    EXPECT_NEAR(frequency(r.right, at(2, 0.02), at(2, 0.1)), wave_frequency(366), 4);
    EXPECT_NEAR(frequency(r.right, at(2, 1.7), at(2, 1.88)), wave_frequency(497), 3);
    EXPECT_NEAR(frequency(r.right, at(3, 0.02), at(3, 0.16)), wave_frequency(370), 4);
    EXPECT_NEAR(frequency(r.right, at(3, 0.8), at(3, 0.94)), wave_frequency(449), 4);
}

}  // namespace
