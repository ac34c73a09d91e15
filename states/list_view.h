// What the states do to the list pane.
#pragma once

class IFileList;

// True when i names a row of list.
bool has_row(const IFileList* list, int i);
// The list pane shows list and redraws its rows.
void show_list(IFileList* list);
// The list pane's title text, in the colours it has.
void set_title(const char* text);
