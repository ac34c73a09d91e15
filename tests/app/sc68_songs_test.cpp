// sc68 disks through the application and the whole registry: a disk plays
// its tracks, shows its information and length, ends, and the next starts.
#include "app/key_action.h"
#include "songs_app.h"
#include "ui/song_info_pane.h"

namespace {

class Sc68Songs : public app_test::SongsApp {
  protected:
    static void SetUpTestSuite()
    {
        Start("sc68", {"tests/plugins/sc68plugin/fixtures/tone.sc68", "tests/plugins/sc68plugin/fixtures/timer.sc68"});
    }
};

TEST_F(Sc68Songs, DisksPlayToTheirEndAndTheNextStarts)
{
    the_app->playlist->Add("tone.sc68", 1, "music/tone.sc68", -1, -1, -1);
    the_app->playlist->Add("timer.sc68", 1, "music/timer.sc68", -1, -1, -1);
    the_app->HandleKey(kNext);
    ASSERT_EQ(the_app->playlist->GetCurrent(), 0);
    const SongStatus status = the_app->player->Status();
    EXPECT_EQ(status.plugin_name, "SC68");
    EXPECT_EQ(status.subtunes, 2);
    EXPECT_EQ(status.length, 3000);
    the_app->UpdateInfo();
    EXPECT_EQ(the_app->info_pane->labels[0], "Song");
    EXPECT_EQ(the_app->info_pane->values[0], "Two Tones");
    ASSERT_TRUE(WaitFor(1, 60)) << "the second disk never started";
    the_app->UpdateInfo();
    EXPECT_EQ(the_app->info_pane->values[0], "Timer Beat");
    ASSERT_TRUE(WaitFor(-1, 60)) << "the second disk never ended";
}

}  // namespace
