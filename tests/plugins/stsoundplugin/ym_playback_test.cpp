// YM songs through the whole engine: information rows, lengths, the sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/ym2149/signal_measure.h"
#include "plugins/stsoundplugin/stsoundplugin.h"
#include "plugins/stsoundplugin/ym_test_support.h"
#include "tools/ym_fixtures/fixture_tunes.h"
#include "tests/player/engine_fixture.h"

namespace ymtest {
namespace {

class YmPlayback : public EngineTest {
protected:
    void SetUp() override { Start({stsoundplugin::get_plugin}, 44100, 1); }
    TempFiles files;
};

TEST_F(YmPlayback, ToneSongPlaysToItsLength)
{
    ASSERT_TRUE(player_->PlaySong(fixture("tone_lh5.ym").c_str(), nullptr, 0, 0, -1));
    SongStatus s = player_->Status();
    EXPECT_EQ(s.plugin_name, "ST-Sound");
    EXPECT_EQ(s.frequency, 44100);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.length, 2000);
    EXPECT_EQ(s.subtunes, 1);
    ASSERT_EQ(s.info_count, 2);
    EXPECT_EQ(s.info_keys[0], "Song");
    EXPECT_EQ(s.info_values[0], "Tone");
    EXPECT_EQ(s.info_keys[1], "Author");
    EXPECT_EQ(s.info_values[1], "Velmora");

    std::vector<int16_t> played;
    for (int i = 0; i < 40 && player_->playing; ++i) {
        std::vector<int16_t> part = Callback();
        played.insert(played.end(), part.begin(), part.end());
    }
    EXPECT_FALSE(player_->playing);
    EXPECT_NEAR(signal_measure::frequency(slice(played, 2000, 80000), kRate), 440.14, 0.5);
    // The engine ends the song at 2 s: whole chunks up to there, then silence.
    size_t last = played.size();
    while (last > 0 && played[last - 1] == 0)
        --last;
    EXPECT_GE(last, size_t(88200 - 4096));
    EXPECT_LE(last, size_t(88200 + 4096));
}

TEST_F(YmPlayback, SongWithoutLengthGetsEightySeconds)
{
    ymwriter::Tune t;
    t.id = "YM5!";
    t.author = "Nobody";
    std::string path = files.save("no_length.ym", ymwriter::write(t));
    ASSERT_TRUE(player_->PlaySong(path.c_str(), nullptr, 0, 0, -1));
    SongStatus s = player_->Status();
    EXPECT_EQ(s.length, 80000);
    ASSERT_EQ(s.info_count, 1);
    EXPECT_EQ(s.info_keys[0], "Author");
    EXPECT_EQ(s.info_values[0], "Nobody");
    // A playlist length wins over it.
    ASSERT_TRUE(player_->PlaySong(path.c_str(), nullptr, 0, 5000, -1));
    EXPECT_EQ(player_->Status().length, 5000);
}

TEST_F(YmPlayback, SampleSongsPlayToTheirLength)
{
    ymwriter::Tune mix;
    mix.id = "MIX1";
    mix.name = "Digi";
    mix.sample.assign(200, 0x80);
    mix.blocks = {{0, 200, 60, 10000}};  // 1.2 s
    ymwriter::Tune tracker;
    tracker.id = "YMT2";
    tracker.voices = 3;
    tracker.rate = 50;
    tracker.author = "Velmora";
    tracker.cells.assign(3 * 150, ymwriter::TrackerCell{});  // 3 s
    for (const auto& [tune, length] : {std::pair{mix, 1200}, std::pair{tracker, 3000}}) {
        std::string path = files.save("sample_song.ym", ymwriter::write(tune));
        ASSERT_TRUE(player_->PlaySong(path.c_str(), nullptr, 0, 0, -1)) << tune.id;
        SongStatus s = player_->Status();
        EXPECT_EQ(s.length, length) << tune.id;
        ASSERT_EQ(s.info_count, 1) << tune.id;
        EXPECT_EQ(s.info_values[0], tune.id == "MIX1" ? "Digi" : "Velmora");
    }
}

TEST_F(YmPlayback, BrokenFileFailsItsStart)
{
    std::vector<uint8_t> bytes = ymwriter::write(ymwriter::fixture_tunes().front().tune);
    bytes.resize(60);
    std::string path = files.save("broken.ym", bytes);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player_->PlaySong(path.c_str(), nullptr, 0, 0, -1));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stsoundplugin:ymMusicLoad - "), std::string::npos) << log;
    EXPECT_FALSE(player_->playing);
}

}  // namespace
}  // namespace ymtest
