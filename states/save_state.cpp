/*
 * Lets the user pick a row of the save list: a folder is entered, while another row gives the path
 * the play list is written to. The browser's stored title is refreshed along the way, but the pane
 * shows the fixed save title.
 */
#include "states/save_state.h"

#include <cstdio>

#include "app/key_action.h"
#include "app/player_app.h"
#include "lists/play_list.h"
#include "lists/save_list.h"
#include "states/browser_state.h"
#include "states/list_view.h"
#include "ui/list_pane.h"

SaveState save_state;

namespace {

constexpr const char* kSaveTitle = " Save playlist ";

void show_save_list()
{
    show_list(the_app->save_list);
    browser_state.UpdateTitle();
    // UpdateTitle changes the browser's stored text alone; the pane gets this title and keeps its
    // colours.
    set_title(kSaveTitle);
}

} // namespace

void SaveState::Enter()
{
    show_list(the_app->save_list);
    browser_state.UpdateTitle();
    the_app->list_pane->SetTitle(kSaveTitle, the_app->settings.colors[kSTitleCol0],
                                 the_app->settings.colors[kSTitleCol1]);
}

int SaveState::HandleKey(int action)
{
    SaveList* list = the_app->save_list;
    ListPane* pane = the_app->list_pane;
    const int i = list->cursor;
    switch (action) {
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown:
        pane->MoveCursor(action);
        break;
    case kEnter:
        if (!has_row(list, i))
            break;
        if (list->GetSize(i) == -1) {
            list->Enter(i);
            show_save_list();
            list->first_row = 0;
            list->cursor = 0;
            pane->MoveCursor(0);
        } else {
            const std::string path = list->GetPath(i);
            fprintf(stderr, "SaveState::HandleKey - Saving playlist as %s\n", path.c_str());
            if (!the_app->playlist->Save(path))
                fprintf(stderr, "SaveState::HandleKey - Could not save %s\n", path.c_str());
            // Reloaded whether or not the save worked, so a newly written file can appear among
            // the rows.
            list->Reload();
            pane->MoveCursor(0);
        }
        break;
    case kBack: {
        const int row = list->Enter(-1);
        show_save_list();
        // The result of going up is the row to select in the parent folder.
        list->cursor = row;
        pane->MoveCursor(0);
        break;
    }
    default:
        break;
    }
    return 1;
}
