/*
 * Draws a scrolling window onto a list and moves the cursor through it. The cursor and the first
 * visible row live in the list object, while the pane keeps the number of rows that fit. Render
 * recomputes that number and MoveCursor pages and scrolls by it, so a changed height or title
 * affects scrolling only after the next Render. Redraw polls the list's change count to notice new
 * content.
 */
#include "ui/list_pane.h"

#include <cstdio>
#include <cstring>

#include "lists/file_list.h"
#include "player/plugin_helpers.h"
#include "ui/bitmap_font.h"
#include "ui/draw.h"

ListPane::ListPane(int x, int y, int w, int h, Screen* screen) : Pane(x, y, w, h, screen) {
    dirty = kDirtyContent;
    // Two rows are set aside for the "..." markers above and below the entries; Render takes one
    // more when there is a title.
    rows = h / RowHeight() - 2;
}

void ListPane::SetSize(int new_w, int new_h) {
    Pane::SetSize(new_w, new_h);
}

void ListPane::SetTitle(const char* text, int text_color, int bar_color) {
    title = text ? text : "";
    if (title.size() > 127) title.resize(127);
    title_color = text_color;
    title_bar_color = bar_color;
    dirty |= kDirtyContent;
}

void ListPane::Redraw() {
    if (list) {
        const int changes = list->GetChangeCount();
        // The last seen count starts at -1, so even a list that reports 0 changes is drawn once.
        if (changes > seen_changes) dirty |= kDirtyContent;
        seen_changes = changes;
    }
    Pane::Redraw();
}

namespace {

bool is_folder_row(const IFileList* list, int i) {
    // A size of -1 marks a directory; archives are treated the same way throughout the pane.
    return list->GetSize(i) == -1 || is_archive(list->GetName(i));
}

}  // namespace

std::string ListPane::RowName(int i, int max_width) const {
    std::string name = list->GetName(i);
    if (name.size() > 127) name.resize(127);
    while (name.size() > 1 && font_draw_text(font, name.c_str(), 0, -1) > max_width) name.pop_back();
    // The brackets are added after the name has been measured, so they come on top of max_width.
    return is_folder_row(list, i) ? "[" + name + "]" : name;
}

std::string ListPane::RowDetail(int i) const {
    if (is_folder_row(list, i)) return "";
    char text[64];
    const int seconds = list->GetLength(i) / 1000;
    const int subtune = list->GetSubtune(i);
    int used = 0;
    // Subtunes count from 0 but are shown from 1. The returned length is where the time or size is
    // appended.
    if (subtune >= 0) used = snprintf(text, sizeof text, "(%d) ", subtune + 1);
    // A length under one second counts as unknown, and the file size is shown in its place.
    if (seconds >= 1) {
        snprintf(text + used, sizeof text - used, "%02d:%02d", seconds / 60, seconds % 60);
    } else {
        const int64_t size = list->GetSize(i);
        if (size < 1024) {
            snprintf(text + used, sizeof text - used, "%4dB", static_cast<int>(size));
        } else if (size < 1048576) {
            // The shift rounds down: 1000000 bytes shows as 976K.
            snprintf(text + used, sizeof text - used, "%4dK", static_cast<int>(size >> 10));
        } else {
            snprintf(text + used, sizeof text - used, "%4dM", static_cast<int>(size >> 20));
        }
    }
    return text;
}

int ListPane::RowColor(int i) const {
    // The flag test comes first, so a flagged row keeps its flag colour under the cursor too;
    // there only the background shows the cursor.
    if (list->IsFlagged(i)) return screen_colors.flagtextcol;
    if (i == list->cursor) return screen_colors.marktextcol;
    if (is_folder_row(list, i)) return screen_colors.dircol;
    if (is_playlist(list->GetName(i))) return screen_colors.m3utextcol;
    return screen_colors.textcol;
}

int ListPane::Render() {
    DrawFrame(false);
    // DrawFrame has just set kDirtyContent again; left set, it would make each later Redraw draw
    // the whole list.
    dirty = 0;
    const int row_height = RowHeight();
    rows = h / row_height - 2;
    if (!list) return 1;
    const int n = list->GetCount();
    int t = 0;
    if (!title.empty()) {
        fill_gradient(*surface, x, y, w, font->char_height, title_bar_color, title_bar_color);
        // The font object is shared with other panes, so its flags are put back after the title.
        const uint8_t flags = font->flags;
        font->flags |= kFontTransparent;
        font_set_colors(title_color, title_bar_color);
        DrawText(title.c_str(), 0, 0);
        font->flags = flags;
        --rows;
        t = 1;
    }
    font_set_colors(screen_colors.textcol, screen_colors.bgcol);
    const int f = list->first_row;
    if (f > 0) DrawText("...", 1, t);
    // With height for 12 text rows and a title, rows is 9: the title is on row 0, the upper marker
    // on 1, the entries on 2 to 10 and this marker on 11.
    if (f + rows < n) DrawText("...", 1, rows + 1 + t);

    // Row -1 only measures, so this keeps room at the right edge for a size text and stops names
    // from running into it.
    const int name_width = w - Pane::DrawText("9999M  ", 0, -1);
    for (int i = f; i < n && i < f + rows; ++i) {
        const int r = i - f + t + 1;
        int background = screen_colors.bgcol;
        if (i == list->cursor) {
            fill_rect(*surface, x, y + r * row_height, w, row_height, rgb565(screen_colors.markcol));
            background = screen_colors.markcol;
        }
        font_set_colors(RowColor(i), background);
        DrawText(RowName(i, name_width).c_str(), 1, r);
        if (!is_folder_row(list, i)) DrawText(RowDetail(i).c_str(), -1, r);
    }
    return 1;
}

void ListPane::MoveCursor(int how, int index) {
    if (!list) return;
    const int count = list->GetCount();
    int c = list->cursor;
    switch (how) {
        case kCursorUp: c -= 1; break;
        case kCursorDown: c += 1; break;
        case kCursorPageUp: c -= rows; break;
        case kCursorPageDown: c += rows; break;
        case kCursorTo: c = index; break;
        default: break;
    }
    if (c < 0) c = 0;
    // This clamp comes second, so an empty list ends with cursor -1, which matches no row.
    if (c >= count) c = count - 1;
    int f = list->first_row;
    while (f + rows <= c) f += 3;
    while (c < f) f -= 3;
    // The loops above scroll in steps of three. With 10 rows, 12 entries and the cursor moved to
    // 10, first_row goes from 0 to 3 and is cut back to 2 here, so the last page stays full. The
    // next test catches lists shorter than the pane.
    if (f > count - rows) f = count - rows;
    if (f < 0) f = 0;
    list->cursor = c;
    list->first_row = f;
    dirty = kDirtyContent;
}
