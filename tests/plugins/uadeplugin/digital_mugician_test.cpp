// The Digital Mugician player on the Amiga machine, with the module of
// tools/amiga_fixtures/digital_mugician.py: voice 0 on the left (Paula
// channel 0) and voice 1 on the right (channel 1); subsong 0 of two steps
// of 16 rows of six ticks, then subsong 1 of shuffled rows.
#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr int kStepTicks = 16 * 6;
constexpr int kSecondSubsong = 2 * kStepTicks;
// The score starts a subsong on the tick after the last one's end.
constexpr int kThirdSubsong = kSecondSubsong + 46 + 1;
constexpr int kEffectTicks = 8 * 3;

class DigitalMugician : public RenderedSong {
protected:
    DigitalMugician() : RenderedSong("DMU.effects", 2, 22) {}
};

// Three subsongs: the first of two steps, the second, whose rows last 1,
// then 2 and 4 ticks in turn, then 3 from row 9, and the third of seven
// steps of eight rows of three ticks.
TEST_F(DigitalMugician, PlaysItsSubsongsAndEnds)
{
    EXPECT_EQ(r.subtunes, 3);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, (kThirdSubsong + 7 * kEffectTicks) * 0.02, 0.1);
    ASSERT_GT(r.subtune_at.size(), 10u);
    EXPECT_EQ(r.subtune_at.front(), 0);
    EXPECT_EQ(r.subtune_at[size_t(kSecondSubsong * 0.02 * 2) + 1], 1);
    EXPECT_EQ(r.subtune_at.back(), 2);
}

// Note 37 (period 380); note 49 (190) bent to 380 within its row and held
// there; note 37; a glide to note 49's period without a new note.
TEST_F(DigitalMugician, BendsAndGlidesMoveThePitch)
{
    EXPECT_NEAR(left(2, 23), wave_frequency(380), 2);
    EXPECT_NEAR(left(37, 47), wave_frequency(380), 2);
    EXPECT_NEAR(left(49, 59), wave_frequency(380), 2);
    EXPECT_NEAR(left(80, 95), wave_frequency(190), 3);
}

// The volume waveform: volume (tick + 1) / 2, on through a note that does
// not restart it; then a pitch waveform of 20 after 12 ticks.
TEST_F(DigitalMugician, VolumeAndPitchWaveforms)
{
    const int step = kStepTicks;
    EXPECT_NEAR(volume(step + 20, step + 30), 12.5, 1.5);
    EXPECT_NEAR(volume(step + 26, step + 34), 15, 1.5);
    EXPECT_NEAR(left(step + 26, step + 46), wave_frequency(190), 3);
    EXPECT_NEAR(left(step + 49, step + 59), wave_frequency(380), 2);
    EXPECT_NEAR(left(step + 62, step + 95), wave_frequency(360), 2);
    EXPECT_NEAR(volume(step + 62, step + 95), 63, 3);
}

// Upsampling every 25 ticks: an octave up each time; the filter on (row 9),
// switched every tick (row 11), off (row 12).
TEST_F(DigitalMugician, UpsampleEffectAndFilterCommands)
{
    EXPECT_NEAR(right(2, 23), wave_frequency(380), 2);
    EXPECT_NEAR(right(27, 48), 2 * wave_frequency(380), 4);
    EXPECT_NEAR(right(52, 73), 4 * wave_frequency(380), 8);
    const double off = level(r.right, at(50), at(53.8));
    const double on = level(r.right, at(56), at(65));
    const double switching = level(r.right, at(66.2), at(71.8));
    EXPECT_LT(on, 0.95 * off);
    EXPECT_GT(switching, 1.01 * on);
    EXPECT_LT(switching, 0.99 * off);
    EXPECT_NEAR(level(r.right, at(72.2), at(73.8)), off, 0.03 * off);
}

// Morphing from the 16-byte square to the 32-byte one, kept going by a note
// without an effect start; a sample with the arpeggio table the row sets.
TEST_F(DigitalMugician, MorphEffectAndArpeggio)
{
    const int step = kStepTicks;
    EXPECT_NEAR(right(step + 1, step + 8), 2 * wave_frequency(380), 4);
    EXPECT_NEAR(right(step + 58, step + 68), wave_frequency(380), 3);
    for (int cycle : {72, 80}) {
        EXPECT_NEAR(right(step + cycle + 0.5, step + cycle + 3.5), wave_frequency(380), 8) << cycle;
        EXPECT_NEAR(right(step + cycle + 4.5, step + cycle + 7.5), wave_frequency(190), 15) << cycle;
    }
}

// The second subsong: note 49 from row 2 (tick 3), note 25 (760) from row 9
// (tick 25); on the right a 16-byte square queued without a restart, then
// note 25 without new effect or envelope.
TEST_F(DigitalMugician, ShuffleSpeedAndQueuedWaveform)
{
    const int song = kSecondSubsong;
    EXPECT_NEAR(left(song + 4, song + 24), wave_frequency(190), 3);
    EXPECT_NEAR(left(song + 27, song + 44), wave_frequency(760), 1);
    EXPECT_NEAR(right(song + 5, song + 24), 2 * wave_frequency(190), 6);
    EXPECT_NEAR(right(song + 27, song + 44), 2 * wave_frequency(760), 2);
}

// The third subsong: each waveform effect a tick on the 32-byte square.
TEST_F(DigitalMugician, WaveformEffectsRewriteTheWaveform)
{
    const auto step = [](int n) { return kThirdSubsong + n * kEffectTicks; };
    const auto left_swing = [&](double from, double to) { return swing(r.left, at(from), at(to)); };
    const auto right_swing = [&](double from, double to) { return swing(r.right, at(from), at(to)); };
    const double square = left_swing(2, 22), f0 = wave_frequency(380);
    // Scrolling a byte a tick moves the phase by 1/32 of a cycle a tick.
    EXPECT_NEAR(left(step(0) + 2, step(0) + 22), f0 + 50.0 / 32, 0.4);
    EXPECT_NEAR(right(step(0) + 2, step(0) + 22), f0 - 50.0 / 32, 0.4);
    // Negating a byte a tick flattens the high half after 16 ticks;
    // downsampling spreads the high half over the whole loop.
    EXPECT_LT(left_swing(step(1) + 17, step(1) + 23), 0.15 * square);
    EXPECT_LT(right_swing(step(1) + 2, step(1) + 22), 0.15 * square);
    // Morph F from the 16-byte square to the 32-byte one over 15 ticks;
    // mixing the square with itself half a cycle on silences it at tick 16.
    EXPECT_NEAR(left(step(2) + 0.5, step(2) + 3.5), 2 * f0, 8);
    EXPECT_NEAR(left(step(2) + 12.5, step(2) + 17.5), f0, 5);
    EXPECT_LT(right_swing(step(2) + 16.1, step(2) + 16.9), 0.15 * right_swing(step(2) + 0.1, step(2) + 0.9));
    // Polygate negates two bytes a tick, the high half and the low, flat
    // after 16 ticks and then back; colgate upsamples every fourth.
    EXPECT_LT(left_swing(step(3) + 15.1, step(3) + 15.9), 0.15 * square);
    EXPECT_GT(left_swing(step(3) + 22, step(3) + 23), 0.5 * square);
    EXPECT_NEAR(right(step(3) + 3.5, step(3) + 6.5), 2 * f0, 10);
    EXPECT_NEAR(right(step(3) + 7.5, step(3) + 10.5), 4 * f0, 20);
    // The three filters round the square off.
    for (int n : {4, 5})
        EXPECT_LT(left_swing(step(n) + 18, step(n) + 22), 0.95 * left_swing(step(n) + 0.2, step(n) + 0.8)) << n;
    EXPECT_LT(right_swing(step(4) + 18, step(4) + 22), 0.95 * right_swing(step(4) + 0.2, step(4) + 0.8));
    // Adding the square to itself wraps to a flat wave every other tick.
    EXPECT_LT(right_swing(step(5) + 0.1, step(5) + 0.9), 0.15 * right_swing(step(5) + 1.1, step(5) + 1.9));
    // Mad mix adds 3 a tick: both halves wrap to one level.
    EXPECT_LT(left_swing(step(6) + 2, step(6) + 22), 0.15 * square);
}

// Mugician II (DMU.sevenvoices): voice 2 plays on Paula's channel 1 (the
// right), voices 4-7 are mixed into channel 3 (the left); two steps of 16
// rows of six ticks. Ticks count from the right side's first sound.
class MugicianSevenVoices : public AmigaPlay {
protected:
    void SetUp() override
    {
        AmigaPlay::SetUp();
        if (!plugin)
            return;
        r = render(fixture("DMU.sevenvoices"), 10.0);
        begin = sound_span(r.right).first;
    }
    double at(double tick) const { return begin + tick * 0.02; }
    double left(double from, double to) const { return frequency(r.left, at(from), at(to)); }
    double left_level(double from, double to) const { return level(r.left, at(from), at(to)); }

    Render r;
    double begin = 0;
};

TEST_F(MugicianSevenVoices, MixesFourVoicesIntoOneChannelInTime)
{
    EXPECT_EQ(r.subtunes, 1);
    EXPECT_LT(begin, 0.05);
    // Ticks are not lost to the mixing: the song ends after its 192 ticks.
    EXPECT_NEAR(double(r.right.size()) / kRate, at(2 * kStepTicks), 0.1);
    EXPECT_NEAR(frequency(r.right, at(2), at(190)), wave_frequency(380), 2);
    // The mix is heard within two ticks (one buffer queued ahead).
    const double mix_delay = sound_span(r.left).first - begin;
    EXPECT_GE(mix_delay, 0);
    EXPECT_LT(mix_delay, 0.045);
    // Voice 4 (760), silenced at row 8 as voice 6 starts (190); voice 7 (380).
    EXPECT_NEAR(left(4, 46), wave_frequency(760), 1);
    EXPECT_NEAR(left(52, 94), wave_frequency(190), 3);
    EXPECT_NEAR(left(100, 142), wave_frequency(380), 2);
    // A mixed voice at full volume is a quarter of a channel, so that four
    // fit: the four on one note add up without wrapping.
    const double one = left_level(100, 142);
    EXPECT_NEAR(one / level(r.right, at(100), at(142)), 0.25, 0.04);
    EXPECT_NEAR(left(148, 190), wave_frequency(380), 2);
    EXPECT_GT(left_level(148, 190), 1.5 * one);
    EXPECT_LT(left_level(148, 190), 4.05 * one);
}

}  // namespace
