#include "states/play_list_state.h"

#include "app/key_action.h"
#include "app/player_app.h"
#include "lists/play_list.h"
#include "states/browser_state.h"
#include "states/list_view.h"
#include "ui/list_pane.h"

PlayListState play_list_state;

void PlayListState::Enter()
{
    show_list(the_app->playlist);
    the_app->list_pane->SetTitle(" PlayList", the_app->settings.colors[kPTitleCol0],
                                 the_app->settings.colors[kPTitleCol1]);
}

int PlayListState::HandleKey(int action)
{
    PlayList* list = the_app->playlist;
    ListPane* pane = the_app->list_pane;
    const int i = list->cursor;
    const int current = list->GetCurrent();
    switch (action) {
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown:
        pane->MoveCursor(action);
        break;
    case kEnter:
        if (has_row(list, i)) {
            the_app->PlaySong(list, i);
            if (the_app->song_loaded)
                list->SetCurrent(i);
            break;
        }
        [[fallthrough]];
    case kBack:
        if (current >= 0)
            pane->MoveCursor(kCursorTo, current);
        break;
    case kLengthUp:
    case kLengthDown:
    case kIncSubtune:
    case kDecSubtune:
        if (has_row(list, i)) {
            edit_row(list, i, action);
            pane->MoveCursor(kCursorTo, i);
        }
        break;
    case kPlaylistAdd:
        if (current >= 0 && current != i) {
            list->Move(i, current + 1);
            pane->dirty |= kDirtyContent;
        }
        break;
    case kDelete:
        if (has_row(list, i)) {
            list->Remove(i);
            pane->MoveCursor(0); // back inside the shorter list
            pane->dirty |= kDirtyContent;
        }
        break;
    default:
        break;
    }
    return 1;
}
