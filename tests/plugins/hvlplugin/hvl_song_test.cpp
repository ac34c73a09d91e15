// Song length, seeking and subsongs of the replayer.
#include <gtest/gtest.h>

#include <functional>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

// Two positions of four rows: position 0 plays track 1, position 1 track 2.
Tune two_positions()
{
    Tune t = one_voice({{25, 1}}, square_lead());
    t.tracks.push_back({{30, 1}});
    t.positions = {{{1, 0, 0, 0}, {}}, {{2, 0, 0, 0}, {}}};
    return t;
}

struct LengthCase {
    const char* what;
    std::function<void(Tune&)> describe;
    uint32_t ms;
};

void plain(Tune&) {}

class HvlSongLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(HvlSongLength, FollowsTheSongsEnd)
{
    Tune t = two_positions();
    GetParam().describe(t);
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(hvl_GetSongLength(tune.get(), 0), GetParam().ms) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HvlSongLength,
    ::testing::Values(
        LengthCase{"past the last position: 8 rows of 6 ticks", plain, 960},
        LengthCase{"at speed multiplier 2", [](Tune& t) { t.speed_multiplier = 2; }, 480},
        LengthCase{"tempo 3", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xF, 3}; }, 480},
        LengthCase{"0xF00 in the first step", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xF, 0}; }, 20},
        LengthCase{"0xF00 at speed multiplier 4",
                   [](Tune& t) {
                       t.tracks[1][0] = {25, 1, 0xF, 0};
                       t.speed_multiplier = 4;
                   },
                   5},
        LengthCase{"0xB back to the current position", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xB, 0}; }, 20},
        LengthCase{"0xB forward from row 1", [](Tune& t) { t.tracks[1].push_back({0, 0, 0xB, 1}); }, 720},
        LengthCase{"0xB beyond the last position", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xB, 5}; }, 120},
        LengthCase{"0x0 hundreds then 0xB", [](Tune& t) { t.tracks[1][0] = {25, 1, 0x0, 1, 0xB, 0}; }, 120},
        LengthCase{"0xD to row 2", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xD, 2}; }, 360},
        LengthCase{"0xD to the track length starts at row 0", [](Tune& t) { t.tracks[1][0] = {25, 1, 0xD, 4}; },
                   600},
        LengthCase{"a delayed step's commands are not seen",
                   [](Tune& t) { t.tracks[1][0] = {25, 1, 0xE, 0xD1, 0xF, 0}; }, 960},
        LengthCase{"the tick budget of 720 s",
                   [](Tune& t) {
                       t.track_length = 64;
                       t.tracks[1][0] = {25, 1, 0xF, 0xFF};
                       t.positions.push_back(t.positions[0]);
                   },
                   720000},
        LengthCase{"the budget grows with the speed multiplier",
                   [](Tune& t) {
                       t.track_length = 64;
                       t.speed_multiplier = 2;
                       t.tracks[1][0] = {25, 1, 0xF, 0xFF};
                       t.positions.push_back(t.positions[0]);
                   },
                   489600}));

TEST(HvlSongLength, OfASubsong)
{
    Tune t = two_positions();
    t.subsongs = {1};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(hvl_GetSongLength(tune.get(), 1), 480u);
    EXPECT_EQ(hvl_GetSongLength(tune.get(), 0), 960u);
}

TEST(HvlSongLength, EndlessAfterTempoZeroWhilePlaying)
{
    Tune t = two_positions();
    t.tracks[1][0] = {25, 1, 0xF, 0};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    render(tune.get(), 50);
    EXPECT_TRUE(tune->song_end);
    EXPECT_EQ(tune->step, 0);
    EXPECT_EQ(tune->position, 0);
    EXPECT_EQ(tune->voices[0].voice_volume, 64);  // the voice keeps sounding
}

TEST(HvlSongLength, PositionJumpsThatOverflowEndTheSong)
{
    // Eight 0xB99 in one row build a jump target of 65535, which as a 16-bit
    // position would be -1.
    Tune t = two_positions();
    t.tracks[1][0] = {25, 1, 0xB, 0x99, 0xB, 0x99};
    t.positions[0].track = {1, 1, 1, 1};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    render(tune.get(), 6);
    EXPECT_TRUE(tune->song_end);
    EXPECT_EQ(tune->position, tune->restart);
    render(tune.get(), 20);
    EXPECT_EQ(hvl_GetSongLength(tune.get(), 0), 120u);
}

std::vector<int16_t> frames_of(const std::vector<int16_t>& samples, int first, int count)
{
    size_t per_frame = 882 * 2;
    return std::vector<int16_t>(samples.begin() + long(first * per_frame),
                                samples.begin() + long((first + count) * per_frame));
}

TEST(HvlSeek, SeekThenRenderEqualsAStraightRender)
{
    TunePtr straight = load(busy_tune());
    ASSERT_TRUE(straight);
    std::vector<int16_t> reference = render(straight.get(), 340);

    struct Target {
        uint32_t ms;
        int frame;  // the first frame at or after the target
    };
    for (Target target : {Target{0, 0}, Target{95, 5}, Target{2010, 101}, Target{4000, 200}}) {
        TunePtr sought = load(busy_tune());
        render(sought.get(), 17);
        hvl_Seek(sought.get(), target.ms);
        EXPECT_EQ(sought->play_time, uint32_t(target.frame)) << target.ms;
        EXPECT_EQ(render(sought.get(), 30), frames_of(reference, target.frame, 30)) << target.ms;
    }
}

TEST(HvlSeek, SkippingOnEqualsSeekingFromTheStart)
{
    TunePtr straight = load(busy_tune());
    std::vector<int16_t> reference = render(straight.get(), 200);
    TunePtr skipped = load(busy_tune());
    render(skipped.get(), 40);
    hvl_SkipTo(skipped.get(), 3000);
    EXPECT_EQ(skipped->play_time, 150u);
    EXPECT_EQ(render(skipped.get(), 50), frames_of(reference, 150, 50));
}

TEST(HvlSeek, PastTheEndStopsAtTheEnd)
{
    TunePtr straight = load(busy_tune());
    std::vector<int16_t> reference = render(straight.get(), 320);
    TunePtr sought = load(busy_tune());
    hvl_Seek(sought.get(), 100000);
    EXPECT_TRUE(sought->song_end);
    EXPECT_EQ(sought->play_time, 288u);  // 3 positions x 16 rows x 6 ticks
    EXPECT_EQ(sought->position, 1);      // the restart position
    EXPECT_EQ(render(sought.get(), 30), frames_of(reference, 288, 30));
}

}  // namespace
}  // namespace hvltest
