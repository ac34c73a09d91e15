/*
 * Works on the application's one list pane, so the states pass a list or a text and no pane.
 */
#include "states/list_view.h"

#include "app/player_app.h"
#include "lists/file_list.h"
#include "ui/list_pane.h"

bool has_row(const IFileList* list, int i)
{
    return i >= 0 && i < list->GetCount();
}

void show_list(IFileList* list)
{
    ListPane* pane = the_app->list_pane;
    pane->list = list;
    // Or-ing keeps redraw flags that are already set.
    pane->dirty |= kDirtyContent;
}

void set_title(const char* text)
{
    ListPane* pane = the_app->list_pane;
    pane->SetTitle(text, pane->title_color, pane->title_bar_color);
}
