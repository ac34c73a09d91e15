// AdLib captures and tracker modules through the application and the whole
// registry: each song of the play list plays, its information shows, it ends
// and the next one starts.
#include "app/key_action.h"
#include "songs_app.h"
#include "ui/song_info_pane.h"

namespace {

struct Song {
    const char* file;
    const char* plugin;
    const char* label;
    const char* value;
};

class Songs : public app_test::SongsApp {
protected:
    static void SetUpTestSuite()
    {
        Start("songs", {"tests/plugins/aplugin/fixtures/tune.imf", "tests/plugins/aplugin/fixtures/tune2.dro",
                        "tests/plugins/modplugin/fixtures/tune.xm"});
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
};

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
