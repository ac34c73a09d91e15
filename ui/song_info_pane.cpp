#include "ui/song_info_pane.h"

#include <cstdio>

#include "ui/bitmap_font.h"
#include "ui/draw.h"

SongInfoPane::SongInfoPane(int x, int y, int w, int h, Screen* screen) : Pane(x, y, w, h, screen) {}

// Only a change is drawn again.
void SongInfoPane::SetCount(int n) {
    n = n < 0 ? 0 : (n > kMaxPairs ? kMaxPairs : n);
    if (n != count) dirty |= kDirtyContent;
    count = n;
}

void SongInfoPane::SetLength(int seconds) {
    if (seconds != length) dirty |= kDirtyContent;
    length = seconds;
}

namespace {

void set_text(std::string& shown, const char* text, int& dirty) {
    const char* value = text ? text : "";
    if (shown == value) return;
    shown = value;
    dirty |= kDirtyContent;
}

}  // namespace

void SongInfoPane::SetLabel(const char* text, int i) {
    if (i >= 0 && i < kMaxPairs) set_text(labels[i], text, dirty);
}

void SongInfoPane::SetValue(const char* text, int i) {
    if (i >= 0 && i < kMaxPairs) set_text(values[i], text, dirty);
}

int SongInfoPane::Render() {
    // line_gap is global and feeds both RowHeight and DrawText, so it must change before the first
    // measurement and go back to 1 before Render returns.
    line_gap = 2;
    DrawFrame(false);
    // DrawFrame has just marked the content dirty again.
    dirty = 0;
    const uint8_t flags = font->flags;
    font->flags |= kFontTransparent;
    const int row_height = RowHeight();
    auto label_bar = [&](int row, const char* text) {
        font_set_colors(screen_colors.infotextcol, screen_colors.song0col);
        fill_gradient(*surface, x, y + row * row_height, w, row_height, screen_colors.song0col,
                      screen_colors.song1col);
        // Shifting x insets the text by two pixels while the bar keeps the full width; x must be
        // restored before the next bar is drawn.
        x += 2;
        DrawText(text, 0, row);
        x -= 2;
    };
    for (int j = 0; j < count; ++j) {
        // Pair j takes rows 2j and 2j + 1, so five pairs fill rows 0 to 9.
        label_bar(2 * j, labels[j].c_str());
        font_set_colors(screen_colors.textcol, screen_colors.bgcol);
        x += 2;
        DrawText(values[j].c_str(), 0, 2 * j + 1);
        x -= 2;
    }
    if (length > 0) {
        char text[32];
        snprintf(text, sizeof text, "Length: %02d:%02d", length / 60, length % 60);
        // Row 10 is the first below five full pairs and is used even when fewer are shown. 125
        // seconds reads "Length: 02:05".
        label_bar(10, text);
    }
    font->flags = flags;
    line_gap = 1;
    return 1;
}
