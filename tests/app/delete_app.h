// main leaves the long-lived objects to the end of the process; tests free
// them so that a leak of anything else shows.
#pragma once

#include "app/player_app.h"
#include "lists/file_list.h"
#include "lists/play_list.h"
#include "lists/save_list.h"
#include "player/music_player.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/song_info_pane.h"

namespace app_test {

// Deletes the_app with its engine, panes and lists, and clears the_app.
inline void delete_app()
{
    PlayerApp* app = the_app;
    the_app = nullptr;
    MusicPlayer* player = app->player;
    Pane* panes[] = {app->list_pane, app->info_pane, app->led_pane, app->equalizer};
    IFileList* lists[] = {app->playlist, app->file_list, app->save_list};
    delete app;
    delete player;
    for (Pane* pane : panes)
        delete pane;
    for (IFileList* list : lists)
        delete list;
}

}  // namespace app_test
