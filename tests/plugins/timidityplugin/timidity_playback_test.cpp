// MIDI songs through the whole engine.
#include <gtest/gtest.h>

#include <string>

#include "player/music_player.h"
#include "plugins/hvlplugin/hvlplugin.h"
#include "plugins/timidityplugin/midi_songs.h"
#include "plugins/timidityplugin/timidity_test_support.h"
#include "plugins/timidityplugin/timidityplugin.h"
#include "tests/player/engine_fixture.h"

namespace timidity_test {
namespace {

class MidiPlayback : public EngineTest {
protected:
    void SetUp() override
    {
        working = std::make_unique<WorkingFolder>();
        save_song("song.mid", make_song({"song", 1, false, true, false, 8}));
        Start({timidityplugin::get_plugin, hvlplugin::get_plugin});
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        working.reset();
    }
    std::unique_ptr<WorkingFolder> working;
};

TEST_F(MidiPlayback, WithoutPatchesTheStartFailsAndTheNextSongPlays)
{
    if (!no_system_config())
        GTEST_SKIP() << "a system timidity.cfg exists";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player_->PlaySong("song.mid", nullptr, 0, 0, -1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(kNoConfigMessage), std::string::npos);
    EXPECT_FALSE(player_->playing);
    EXPECT_TRUE(IsSilent(Callback()));

    const std::string next = std::string(VELMORA_SOURCE_DIR) + "/tests/plugins/hvlplugin/busy.hvl";
    ASSERT_TRUE(player_->PlaySong(next.c_str(), nullptr, 0, 0, -1));
    EXPECT_EQ(player_->Status().plugin_name, "Hively Tracker v1.6");
    Callback();
    EXPECT_FALSE(IsSilent(Callback()));

    // Once patches are there, the next MIDI song plays.
    if (!freepats_installed())
        GTEST_SKIP() << "freepats is not installed";
    working->install_shipped_config();
    ASSERT_TRUE(player_->PlaySong("song.mid", nullptr, 0, 0, -1));
    EXPECT_EQ(player_->Status().plugin_name, "Timidity");
}

TEST_F(MidiPlayback, PlaysWithItsInformationSeeksAndEnds)
{
    if (!freepats_installed())
        GTEST_SKIP() << "freepats is not installed";
    working->install_shipped_config();
    ASSERT_TRUE(player_->PlaySong("song.mid", nullptr, 0, 0, -1));
    const SongStatus status = player_->Status();
    EXPECT_EQ(status.plugin_name, "Timidity");
    EXPECT_EQ(status.length, 18000);
    ASSERT_EQ(status.info_count, 5);
    EXPECT_EQ(status.info_values[0], "song.mid");
    EXPECT_EQ(status.info_values[1], "Song song");

    EXPECT_FALSE(IsSilent(Callback()));
    player_->SetTune(1);  // ten seconds on
    EXPECT_EQ(player_->position, kChunk / 2 + 441000 * 2);
    int callbacks = 0;
    while (player_->playing && callbacks++ < 1000)
        Callback();
    EXPECT_FALSE(player_->playing);
    // 18 s of song, 10 s skipped: about 8 s of chunks.
    EXPECT_NEAR(callbacks, 8 * 44100 * 4 / kChunk, 8);
}

}  // namespace
}  // namespace timidity_test
