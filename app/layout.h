// Where the panes sit on the screen: the list pane on the left, a right-hand
// column of the LED panel, the song information and the spectrum, a title row
// on top and the version label in the bottom right corner.
#pragma once

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct LayoutInput {
    int width = 320, height = 240;
    int hmargin = 4, vmargin = 4, spacing = 5;
    int font_height = 0;               // glyph height of the proportional font
    int led_width = 0, led_height = 0; // the LED bitmap's panel size
    int label_width = 0;               // measured width of the version label
};

struct ScreenLayout {
    Rect led, list, info, spectrum;
    int label_x = 0, label_y = 0;       // version label (its shadow is one pixel down-right)
    int subtitle_x = 0, subtitle_y = 0; // "for Linux" in the title row
};

// Texts drawn by the layout.
constexpr const char* kVersionLabel = "v1.12 velmora       ";
constexpr const char* kSubtitle = "for Linux";

// The panes' rectangles. Every rectangle lies inside the screen whatever the
// margins, spacing and font height: the information pane and then the
// spectrum give up height when the right-hand column would run off the
// screen, and no size is negative.
ScreenLayout compute_layout(const LayoutInput& in);
