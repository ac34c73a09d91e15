// The list pane: one IFileList with an optional title bar, the cursor row,
// "..." markers when the list goes on above or below, and per row a coloured
// name with its length or size at the right. Main thread only.
#pragma once

#include <string>

#include "ui/pane.h"

class IFileList;

enum CursorMove { kCursorUp = 1, kCursorDown = 2, kCursorPageUp = 3, kCursorPageDown = 4, kCursorTo = 5 };

class ListPane : public Pane {
public:
    ListPane(int x, int y, int w, int h, Screen* screen = nullptr);

    void Redraw() override;
    void SetSize(int w, int h) override;
    int Render() override;

    // how: a CursorMove; index is used by kCursorTo. Clamps and scrolls.
    void MoveCursor(int how, int index = 0);
    // Sets the title (empty: no title bar), its colour and the bar's colour.
    void SetTitle(const char* text, int text_color, int bar_color);

    // The text drawn at the right of row i ("01:30", "(2) 12K", ...); empty
    // for directories and archives. Also what Render draws.
    std::string RowDetail(int i) const;
    // The row's name as drawn: at most 127 characters, shortened from the end
    // to max_width pixels (one character at least), in brackets for
    // directories and archives.
    std::string RowName(int i, int max_width) const;
    // The row's text colour (0xRRGGBB) by the first rule that applies.
    int RowColor(int i) const;

    IFileList* list = nullptr;
    std::string title;
    int title_color = 0;
    int title_bar_color = 0;
    int rows;                // entries that fit, as the last Render found
    int seen_changes = -1;
};
