// The demo folder that `make run` browses: every song in it starts and every
// archive opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lists/file_list.h"
#include "lists/zip_file_list.h"
#include "player/list_filter.h"
#include "player/music_player.h"
#include "player/plugin_helpers.h"

namespace {

TEST(DemoFolder, SongsPlayableAndArchivesOpen)
{
    const std::string dir = "demo_" + std::to_string(getpid());
    ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir +
                      " && cp " VELMORA_SOURCE_DIR "/data/formats.db " + dir +
                      " && cp -r " VELMORA_SOURCE_DIR "/data/timidity " + dir +
                      // The Amiga plug-in's machine configuration, players list and score.
                      " && cp " VELMORA_SOURCE_DIR "/data/uaerc " VELMORA_SOURCE_DIR "/data/eagleplayer.conf "
                      VELMORA_BUILD_DIR "/run/score " + dir +
                      " && bash " VELMORA_SOURCE_DIR "/tools/demo/make_demo.sh " + dir + "/music")
                         .c_str()),
              0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    MusicPlayer player(false);
    int archives = 0, songs = 0;
    for (const char* sub : {"music", "music/Tones", "music/Chip"}) {
        FileList list(sub, browser_filter, &player);
        for (int i = 0; i < list.GetCount(); ++i) {
            const char* name = list.GetName(i);
            if (list.GetSize(i) == -1 || is_playlist(name))
                continue;
            if (is_archive(name)) {
                ZipFileList archive(list.GetPath(i), zip_filter, &player);
                EXPECT_TRUE(archive.IsOpen()) << name;
                EXPECT_EQ(archive.GetCount(), 2) << name;
                ++archives;
            } else {
                EXPECT_TRUE(player.PlaySong(list.GetPath(i), nullptr, -1, -1, -1)) << name;
                ++songs;
            }
        }
    }
    EXPECT_EQ(archives, 3);
    EXPECT_EQ(songs, 19);
    ASSERT_EQ(chdir(".."), 0);
    system(("rm -rf " + dir).c_str());
}

} // namespace
