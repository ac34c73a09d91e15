// AdLib captures and tracker modules through the application and the whole
// registry: each song of the play list plays, its information shows, it ends
// and the next one starts.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/key_action.h"
#include "app/player_app.h"
#include "delete_app.h"
#include "lists/play_list.h"
#include "player/music_player.h"
#include "ui/song_info_pane.h"

namespace {

int shell(const std::string& command)
{
    return std::system(command.c_str());
}

struct Song {
    const char* file;
    const char* plugin;
    const char* label;
    const char* value;
};

class Songs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work_ = "songs_work_" + std::to_string(getpid());
        ASSERT_EQ(shell("rm -rf " + work_ + " && mkdir -p " + work_ + "/music && cp -r " VELMORA_SOURCE_DIR
                        "/data/. " + work_ + " && cp " VELMORA_SOURCE_DIR "/tests/plugins/aplugin/fixtures/tune.imf " +
                        work_ + "/music && cp " VELMORA_SOURCE_DIR "/tests/plugins/aplugin/fixtures/tune2.dro " + work_ +
                        "/music && cp " VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/tune.xm " + work_ +
                        "/music"),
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

    // Runs the application's passes until the play list's entry `index` plays
    // (-1: until nothing plays); false after `seconds`.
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

    static void ExpectShown(const Song& song)
    {
        SCOPED_TRACE(song.file);
        EXPECT_TRUE(the_app->song_loaded);
        EXPECT_EQ(the_app->player->Status().plugin_name, song.plugin);
        the_app->UpdateInfo();
        EXPECT_EQ(the_app->info_pane->labels[0], song.label);
        EXPECT_EQ(the_app->info_pane->values[0], song.value);
        EXPECT_EQ(the_app->info_pane->labels[the_app->info_pane->count - 1], "Format");
    }

    static std::string work_;
};

std::string Songs::work_;

TEST_F(Songs, EachPlaysShowsItsInformationEndsAndTheNextStarts)
{
    const Song songs[] = {
        {"tune.imf", "adplug", "Title", "Velmora IMF"},
        {"tune.xm", "modplug", "Name", "Velmora XM"},
        {"tune2.dro", "adplug", "File", "tune2.dro"},
    };
    for (const Song& song : songs)
        the_app->playlist->Add(song.file, 1, std::string("music/") + song.file, -1, -1, -1);
    the_app->HandleKey(kNext);
    ASSERT_EQ(the_app->playlist->GetCurrent(), 0);
    ExpectShown(songs[0]);
    for (int next = 1; next < 3; ++next) {
        ASSERT_TRUE(WaitFor(next, 60)) << "entry " << next << " never started";
        ExpectShown(songs[next]);
    }
    ASSERT_TRUE(WaitFor(-1, 60)) << "the last entry never ended";
    EXPECT_FALSE(the_app->player->playing);
}

}  // namespace
