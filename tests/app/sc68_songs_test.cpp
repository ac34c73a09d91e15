// sc68 disks through the application and the whole registry: a disk plays
// its tracks, shows its information and length, ends, and the next starts.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/player_app.h"
#include "app/key_action.h"
#include "delete_app.h"
#include "lists/play_list.h"
#include "player/music_player.h"
#include "ui/song_info_pane.h"

namespace {

int shell(const std::string& command)
{
    return std::system(command.c_str());
}

class Sc68Songs : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        work_ = "sc68_work_" + std::to_string(getpid());
        ASSERT_EQ(shell("rm -rf " + work_ + " && mkdir -p " + work_ + "/music && cp -r " VELMORA_SOURCE_DIR
                        "/data/. " + work_ + " && cp " VELMORA_SOURCE_DIR
                        "/tests/plugins/sc68plugin/fixtures/tone.sc68 " VELMORA_SOURCE_DIR
                        "/tests/plugins/sc68plugin/fixtures/timer.sc68 " + work_ + "/music"),
                  0);
        ASSERT_EQ(chdir(work_.c_str()), 0);
        shell("printf 'DIR=music\\nDEFLENGTH=150\\n' >> default.cfg");
        the_app = new PlayerApp(nullptr);
        the_app->Layout();
    }
    static void TearDownTestSuite()
    {
        app_test::delete_app();
        SDL_Quit();
        if (chdir("..") == 0)
            shell("rm -rf " + work_);
    }

    // Runs the application until entry `index` plays (-1: until nothing plays).
    static bool WaitFor(int index, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            the_app->Update();
            if (the_app->playlist->GetCurrent() == index && (index == -1 || the_app->player->playing))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::string work_;
};

std::string Sc68Songs::work_;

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
