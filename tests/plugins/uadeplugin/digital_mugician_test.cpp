// The Digital Mugician player on the Amiga machine, with the module of
// tools/amiga_fixtures/digital_mugician.py: voice 0 on the left (Paula
// channel 0) and voice 1 on the right (channel 1); subsong 0 of two steps
// of 16 rows of six ticks, then subsong 1 of shuffled rows.
#include <string>

#include "amiga_render.h"

namespace {

using namespace amiga_test;

constexpr int kStepTicks = 16 * 6;
constexpr int kSecondSubsong = 2 * kStepTicks;

class DigitalMugician : public AmigaPlay {
protected:
    void SetUp() override
    {
        AmigaPlay::SetUp();
        if (!plugin)
            return;
        r = render(fixture("DMU.effects"), 20.0);
        begin = sound_span(r.left).first;
        full = level(r.left, at(2), at(22));
    }
    double at(double tick) const { return begin + tick * 0.02; }
    double left(double from, double to) const { return frequency(r.left, at(from), at(to)); }
    double right(double from, double to) const { return frequency(r.right, at(from), at(to)); }
    // Volume of the left side between two ticks, 63 for the full one.
    double volume(double from, double to) const { return 63 * level(r.left, at(from), at(to)) / full; }

    Render r;
    double begin = 0, full = 0;
};

// Two subsongs: the first of two steps, then the second, whose rows last
// 1, then 2 and 4 ticks in turn, then 3 from row 9.
TEST_F(DigitalMugician, PlaysBothSubsongsAndEnds)
{
    EXPECT_EQ(r.subtunes, 2);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(double(r.left.size()) / kRate, (kSecondSubsong + 46) * 0.02, 0.1);
    ASSERT_FALSE(r.subtune_at.empty());
    EXPECT_EQ(r.subtune_at.front(), 0);
    EXPECT_EQ(r.subtune_at.back(), 1);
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

// The player's check refuses them: the song ends before a sound, with the
// bridge's log line.
TEST_F(AmigaPlay, DamagedDigitalMugicianModulesAreRefused)
{
    for (const char* name : {"DMU.cut", "DMU.badtrack", "DMU.badcount"}) {
        testing::internal::CaptureStderr();
        const Render r = render(fixture(name), 5.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.left.empty()) << name;
        EXPECT_NE(log.find("uade_song_end: module check failed (1)"), std::string::npos) << name;
    }
}

}  // namespace
