// An application in a folder of its own, with the player's data files and
// some songs under music/, for tests that play songs through the whole
// registry one after another.
#pragma once

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/player_app.h"
#include "delete_app.h"
#include "lists/play_list.h"
#include "player/music_player.h"

namespace app_test {

class SongsApp : public ::testing::Test {
  protected:
    // Copies data/ and the songs (paths below the source folder) into a new
    // folder, enters it and makes the_app.
    static void Start(const std::string& name, const std::vector<std::string>& songs)
    {
        work_ = name + "_work_" + std::to_string(getpid());
        std::string command = "rm -rf " + work_ + " && mkdir -p " + work_ + "/music && cp -r " VELMORA_SOURCE_DIR
                              "/data/. " + work_;
        for (const std::string& song : songs)
            command += " && cp " VELMORA_SOURCE_DIR "/" + song + " " + work_ + "/music";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(chdir(work_.c_str()), 0);
        ASSERT_EQ(std::system("printf 'DIR=music\\nDEFLENGTH=150\\n' >> default.cfg"), 0);
        the_app = new PlayerApp(nullptr);
        the_app->Layout();
    }
    static void TearDownTestSuite()
    {
        delete_app();
        SDL_Quit();
        if (chdir("..") == 0)
            std::system(("rm -rf " + work_).c_str());
    }

    // Runs the application's passes until the play list's entry `index`
    // plays (-1: until nothing plays); false after `seconds`.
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

    static inline std::string work_;
};

}  // namespace app_test
