// The Delta Music 2 player on the Amiga machine, with the module of
// tools/amiga_fixtures/delta_music_2.py: voice 0 on the left (Paula channel
// 0) and voice 1 on the right (channel 1), three blocks of 16 rows each, a
// row six ticks of 20 ms until the last four rows of three.
#include <algorithm>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr int kBlockTicks = 16 * 6;

class DeltaMusic2 : public RenderedSong {
protected:
    DeltaMusic2() : RenderedSong("DM2.effects", 2, 22) {}
};

// The first tick of a block.
constexpr double block(int n)
{
    return n * kBlockTicks;
}

// Both tracks wrap after their third block: the song's end.
TEST_F(DeltaMusic2, PlaysItsBlocksAndEnds)
{
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, (2 * kBlockTicks + 12 * 6 + 4 * 3) * 0.02, 0.1);
}

// Note 52 (period 360); a bend down of 2 a tick over rows 4-5 (384); the
// arpeggio table of four ticks +0, four +12, then its end mark; a
// portamento of 10 a tick from 360 to note 64 (180).
TEST_F(DeltaMusic2, EffectsMoveThePitch)
{
    EXPECT_NEAR(left(2, 23), wave_frequency(360), 2);
    EXPECT_NEAR(left(37, 47), wave_frequency(384), 2);
    for (int cycle : {48, 56}) {
        EXPECT_NEAR(left(cycle + 0.5, cycle + 3.5), wave_frequency(360), 6) << cycle;
        EXPECT_NEAR(left(cycle + 4.5, cycle + 7.5), wave_frequency(180), 12) << cycle;
    }
    EXPECT_NEAR(left(73, 83), wave_frequency(360), 2);
    EXPECT_NEAR(left(block(2) + 43, block(2) + 46), wave_frequency(360 - 10 * 9), 12);
    EXPECT_NEAR(left(block(2) + 55, block(2) + 71), wave_frequency(180), 3);
}

// Waveform 0 is noise, made anew every tick the same way every run.
TEST_F(DeltaMusic2, NoiseWaveformIsTheSameEveryRun)
{
    EXPECT_GT(volume(block(2) + 73, block(2) + 83), 8);
    EXPECT_GT(left(block(2) + 73, block(2) + 83), 2 * wave_frequency(360));
    const Render again = render(fixture("DM2.effects"), 20.0);
    const auto from = size_t(at(block(2) + 73) * kRate), to = size_t(at(block(2) + 83) * kRate);
    ASSERT_GE(again.left.size(), to);
    EXPECT_TRUE(std::equal(r.left.begin() + long(from), r.left.begin() + long(to), again.left.begin() + long(from)));
}

// Row 14 turns the filter on for a high note, row 15 off.
TEST_F(DeltaMusic2, FilterDampsTheHighNote)
{
    EXPECT_NEAR(left(85, 89), wave_frequency(135), 10);
    EXPECT_LT(level(r.left, at(85), at(89)), 0.95 * level(r.left, at(91), at(95)));
}

// The volume table: 8 a tick up to 128 (32), 4 down to 64 (16), held 25
// ticks, 2 down to 0.
TEST_F(DeltaMusic2, VolumeTableShapesTheVolume)
{
    EXPECT_NEAR(volume(block(1) + 14, block(1) + 17), 31, 3);
    EXPECT_NEAR(volume(block(1) + 34, block(1) + 55), 16, 1.5);
    EXPECT_NEAR(volume(block(1) + 65, block(1) + 70), 10, 2);
    EXPECT_LT(volume(block(1) + 91, block(1) + 95), 1);
}

// Max volume 32, global volume 24, global 63 (max still 32), max 63.
TEST_F(DeltaMusic2, MaxAndGlobalVolumesCapTheVolume)
{
    EXPECT_NEAR(volume(block(2) + 1, block(2) + 11), 32, 2);
    EXPECT_NEAR(volume(block(2) + 13, block(2) + 23), 24, 2);
    EXPECT_NEAR(volume(block(2) + 25, block(2) + 29), 32, 2);
    EXPECT_NEAR(volume(block(2) + 31, block(2) + 35), 63, 3);
}

// The synth table: the 32-byte square, the 16-byte one from tick 25, the
// 32-byte one again after the jump at tick 50, the 16-byte at tick 75.
TEST_F(DeltaMusic2, SynthTableChangesTheWaveform)
{
    EXPECT_NEAR(right(2, 24), wave_frequency(360), 2);
    EXPECT_NEAR(right(27, 49), 2 * wave_frequency(360), 3);
    EXPECT_NEAR(right(52, 74), wave_frequency(360), 2);
    EXPECT_NEAR(right(77, 95), 2 * wave_frequency(360), 3);
}

// The vibrato table moves the period over 360-380; note 40 (720) bent up 2
// a tick; the instrument's pitch bend of 2 a tick from 360.
TEST_F(DeltaMusic2, VibratoAndBendsMoveThePitch)
{
    EXPECT_NEAR(right(block(1) + 2, block(1) + 46), wave_frequency(370), 1.5);
    EXPECT_NEAR(right(block(1) + 58, block(1) + 62), wave_frequency(720 - 2 * 13), 2);
    EXPECT_NEAR(right(block(1) + 88, block(1) + 94), wave_frequency(720 - 2 * 44), 2);
    EXPECT_NEAR(right(block(2) + 10, block(2) + 14), wave_frequency(360 - 2 * 13), 3);
    EXPECT_NEAR(right(block(2) + 60, block(2) + 64), wave_frequency(360 - 2 * 63), 4);
}

}  // namespace
