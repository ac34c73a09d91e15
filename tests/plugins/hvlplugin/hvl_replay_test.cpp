#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

TEST(HvlReplay, SquareToneHasExactSamplesAndPeriod)
{
    TunePtr tune = load(one_voice({{25, 1}}, square_lead()));
    ASSERT_TRUE(tune);
    std::vector<int16_t> out = render(tune.get(), 10);

    // Note 25 is period 856: 3546897 x 65536 / 856 / 44100 = 6157.7 buffer
    // steps of 1/65536 byte per output sample.
    const hvl_voice& v = tune->voices[0];
    EXPECT_EQ(v.audio_period, 856);
    EXPECT_EQ(v.delta, 6157u);
    EXPECT_EQ(v.voice_volume, 64);
    EXPECT_EQ(v.pan_multiplier_left, 255u);
    EXPECT_EQ(v.pan_multiplier_right, 0u);
    // A 50% square of 128 bytes: -128 x 64 x 255 >> 7 and 127 x 64 x 255 >> 7,
    // at gain 256, panned fully left.
    for (size_t i = 0; i < out.size() / 2; ++i) {
        uint64_t position = (uint64_t(i) * 6157) % 0x2800000;
        int expected = ((position >> 16) % 128) < 64 ? -16320 : 16192;
        ASSERT_EQ(out[2 * i], expected) << "sample " << i;
        ASSERT_EQ(out[2 * i + 1], 0) << "sample " << i;
    }
}

struct VolumeCase {
    const char* what;
    std::vector<Step> rows;
    std::vector<std::pair<int, int>> volume_after_frames;
    int plist_volume = 0;  // playlist command 0xC parameter, 0 for none
    int hard_cut_frames = 0;
};

class HvlVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(HvlVolume, VoiceVolumeFollowsTheCommands)
{
    const VolumeCase& c = GetParam();
    Instrument in = square_lead();
    if (c.plist_volume)
        in.plist[0].fx[1] = 0xC, in.plist[0].param[1] = c.plist_volume;
    in.hard_cut_frames = c.hard_cut_frames;
    TunePtr tune = load(one_voice(c.rows, in));
    ASSERT_TRUE(tune);
    int frame = 0;
    for (auto [frames, volume] : c.volume_after_frames) {
        for (; frame < frames; ++frame)
            hvl_DecodeFrame(tune.get(), nullptr, nullptr, 0);
        EXPECT_EQ(tune->voices[0].voice_volume, volume) << c.what << " after " << frames << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HvlVolume,
    ::testing::Values(
        VolumeCase{"no command", {{25, 1}}, {{1, 64}, {20, 64}}},
        VolumeCase{"0xC note volume", {{25, 1, 0xC, 0x20}}, {{1, 32}}},
        VolumeCase{"0xC every voice's master volume", {{25, 1, 0xC, 0x55}}, {{1, 5}}},
        VolumeCase{"0xC this voice's master volume", {{25, 1, 0xC, 0xA5}}, {{1, 5}}},
        VolumeCase{"0xC out of range", {{25, 1, 0xC, 0x45}}, {{1, 64}}},
        VolumeCase{"0xEA after 0xC", {{25, 1, 0xC, 0x20, 0xE, 0xA5}}, {{1, 37}}},
        VolumeCase{"0xEB after 0xC", {{25, 1, 0xC, 0x20, 0xE, 0xB5}}, {{1, 27}}},
        VolumeCase{"0xEA at most 64", {{25, 1, 0xE, 0xAF}}, {{1, 64}}},
        VolumeCase{"0xA slides per frame within its row", {{25, 1, 0xA, 0x02}}, {{1, 62}, {6, 52}, {12, 52}}},
        VolumeCase{"0xA up from 0xC", {{25, 1, 0xA, 0x30, 0xC, 0x20}}, {{1, 35}, {2, 38}}},
        VolumeCase{"0xA down to 0", {{25, 1, 0xA, 0x0F}, {0, 0, 0xA, 0x0F}}, {{4, 4}, {5, 0}, {12, 0}}},
        VolumeCase{"playlist 0xC sub-volume", {{25, 1}}, {{1, 5}}, 0x55},
        VolumeCase{"playlist 0xC master volume", {{25, 1}}, {{1, 16}}, 0xB0},
        VolumeCase{"0xEC2 cuts after two frames", {{25, 1, 0xE, 0xC2}}, {{1, 64}, {2, 64}, {3, 0}, {12, 0}}},
        VolumeCase{"0xEC0 does not cut", {{25, 1, 0xE, 0xC0}}, {{6, 64}}},
        VolumeCase{"0xEC6 is not below the tempo", {{25, 1, 0xE, 0xC6}}, {{12, 64}}},
        VolumeCase{"a new row's instrument ends the cut note",
                   {{25, 1, 0xE, 0xC1}, {25, 1}},
                   {{1, 64}, {2, 0}, {6, 0}, {7, 64}}},
        VolumeCase{"hard cut two frames before the next instrument",
                   {{25, 1}, {25, 1}},
                   {{4, 64}, {5, 0}, {6, 0}, {7, 64}},
                   0,
                   2}));

TEST(HvlMixer, SumsSaturateInsteadOfWrapping)
{
    Tune t = one_voice({{25, 1}}, square_lead());
    t.gain_percent = 255;
    t.tracks.push_back({{25, 1, 7, 0x80}});  // panned hard left
    t.positions = {{{1, 2, 2, 1}, {}}};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    std::vector<int16_t> out = render(tune.get(), 3);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_TRUE(out[i] == 32767 || out[i] == -32768) << "sample " << i / 2 << " is " << out[i];
}

TEST(HvlMixer, RenderingWithoutStoringAdvancesTheSameWay)
{
    TunePtr stored = load(busy_tune());
    TunePtr silent = load(busy_tune());
    ASSERT_TRUE(stored && silent);
    render(stored.get(), 77);
    for (int f = 0; f < 77; ++f)
        hvl_DecodeFrame(silent.get(), nullptr, nullptr, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stored->voices[i].sample_position, silent->voices[i].sample_position) << i;
        EXPECT_EQ(stored->voices[i].ring_sample_position, silent->voices[i].ring_sample_position) << i;
    }
    EXPECT_EQ(render(stored.get(), 5), render(silent.get(), 5));
}

TEST(HvlMixer, SpeedMultiplierFourFills880Of882Pairs)
{
    Tune t = one_voice({{25, 1}}, square_lead());
    t.speed_multiplier = 4;
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    std::vector<int8_t> frame(882 * 4, 0x55);
    hvl_DecodeFrame(tune.get(), frame.data(), frame.data() + 2, 4);
    for (int i = 880 * 4; i < 882 * 4; ++i)
        EXPECT_EQ(frame[i], 0x55) << i;
    EXPECT_NE(frame[879 * 4], 0x55);
    EXPECT_EQ(tune->play_time, 4u);
}

TEST(HvlReplay, EveryFeatureOfTheBusyTunePlays)
{
    TunePtr tune = load(busy_tune());
    ASSERT_TRUE(tune);
    std::vector<int16_t> out = render(tune.get(), 400);
    int nonzero = 0;
    for (int16_t s : out)
        nonzero += s != 0;
    EXPECT_GT(nonzero, int(out.size()) / 2);
    EXPECT_TRUE(tune->song_end);  // it ran past its last position and goes on from the restart
    EXPECT_EQ(tune->play_time, 400u);
}

TEST(HvlReplay, SubsongStartChecksItsNumber)
{
    TunePtr tune = load(busy_tune());
    ASSERT_TRUE(tune);
    EXPECT_TRUE(hvl_InitSubsong(tune.get(), 2));
    EXPECT_EQ(tune->position, 2);
    EXPECT_FALSE(hvl_InitSubsong(tune.get(), 3));
    EXPECT_EQ(tune->song_number, 2);
}

TEST(HvlReplay, OverrideTransposeOnlyFromVersion1)
{
    for (int version : {0, 1}) {
        Tune t = one_voice({{25, 1, 0, 0, 0xE, 0xF1}}, square_lead());
        t.version = version;
        t.positions[0].transpose = {12};
        TunePtr tune = load(t);
        ASSERT_TRUE(tune);
        render(tune.get(), 1);
        EXPECT_EQ(tune->voices[0].override_transpose, version ? 12 : kHvlNoOverrideTranspose);
        EXPECT_EQ(tune->voices[0].audio_period, hvl_period_table[37]);
    }
}

TEST(HvlReplay, RingTurnedOffBeforeItsFirstPeriodHasNoDelta)
{
    // One playlist entry turns ring modulation on and off again: the ring
    // period was never computed, so it must not be divided by.
    Instrument in = square_lead();
    in.plist[0].fx[0] = 7, in.plist[0].param[0] = 1;
    in.plist[0].fx[1] = 7, in.plist[0].param[1] = 0;
    TunePtr tune = load(one_voice({{25, 1}}, in));
    ASSERT_TRUE(tune);
    std::vector<int16_t> out = render(tune.get(), 2);
    const hvl_voice& v = tune->voices[0];
    EXPECT_EQ(v.ring_mix_source, nullptr);
    EXPECT_EQ(v.ring_audio_period, 0);
    EXPECT_EQ(v.ring_delta, 1u);
    in.plist[0].fx[0] = in.plist[0].param[0] = 0;
    in.plist[0].fx[1] = 0;
    TunePtr plain = load(one_voice({{25, 1}}, in));
    EXPECT_EQ(out, render(plain.get(), 2));
}

TEST(HvlReplay, TonePortamentoSlidesWithoutRetriggering)
{
    // The slide lasts while rows repeat the command.
    TunePtr tune = load(one_voice({{25, 1}, {37, 0, 3, 40}, {0, 0, 3, 0}, {0, 0, 3, 0}}, square_lead()));
    ASSERT_TRUE(tune);
    render(tune.get(), 7);
    const hvl_voice& v = tune->voices[0];
    EXPECT_EQ(v.track_period, 25);
    EXPECT_EQ(v.period_slide_limit, hvl_period_table[37] - hvl_period_table[25]);
    EXPECT_EQ(v.period_slide_period, -40);
    render(tune.get(), 17);
    EXPECT_EQ(v.period_slide_period, v.period_slide_limit);
    EXPECT_EQ(v.audio_period, hvl_period_table[37]);
}

}  // namespace
}  // namespace hvltest
