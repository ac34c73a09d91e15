/*
 * Feeds compute_layout with theme sizes and checks the rectangles it returns for a screen of 320
 * by 240. One test pins the exact numbers for the default theme; the others change a few inputs
 * and check how the panes move, shrink and stay on the screen. The tests share no state, since
 * each begins with a fresh default_input.
 */
#include "app/layout.h"

#include <gtest/gtest.h>

namespace {

// Sets the font, LED and label sizes and leaves margins and spacing at the defaults of
// LayoutInput. The numbers expected below rely on those being 4 and 5.
LayoutInput default_input()
{
    LayoutInput in;
    in.font_height = 9;
    in.led_width = 120;
    in.led_height = 48;
    in.label_width = 70;
    return in;
}

void expect_rect(const Rect& r, int x, int y, int w, int h, const char* what)
{
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
    EXPECT_EQ(r.w, w) << what;
    EXPECT_EQ(r.h, h) << what;
}

TEST(Layout, DefaultMargins)
{
    const ScreenLayout l = compute_layout(default_input());
    // Right column at 320 - 4 - 120; the title row is 4 + 5 + 9 high.
    expect_rect(l.led, 196, 18, 120, 48, "led");
    // The list is 187 wide and 218 high: it ends at x 191, one spacing before the LED pane at 196,
    // and at y 236, one margin above the bottom.
    expect_rect(l.list, 4, 18, 320 - 8 - 120 - 5, 240 - 8 - 9 - 5, "list");
    expect_rect(l.info, 196, 18 + 48 + 5, 120, 11 * 9 + 22, "info");
    expect_rect(l.spectrum, 196, 71 + 121 + 5, 120, 40, "spectrum");
    EXPECT_EQ(l.label_x, 320 - 4 - 70);
    EXPECT_EQ(l.label_y, 240 - 4 - 9);
    EXPECT_EQ(l.subtitle_x, 74);
    EXPECT_EQ(l.subtitle_y, 4);
}

TEST(Layout, WiderMarginMovesColumnAndNarrowsList)
{
    LayoutInput in = default_input();
    const ScreenLayout normal = compute_layout(in);
    in.hmargin = 10;
    const ScreenLayout wide = compute_layout(in);
    // The margin grows by 6 on both sides, so the right column moves 6 to the left and the list
    // loses 12 of its width.
    EXPECT_EQ(wide.led.x, normal.led.x - 6);
    EXPECT_EQ(wide.info.x, normal.info.x - 6);
    EXPECT_EQ(wide.list.x, 10);
    EXPECT_EQ(wide.list.w, normal.list.w - 12);
}

// A pane may touch the right and bottom edges, but a negative position or size is refused.
bool inside(const Rect& r, int w, int h)
{
    return r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && r.x + r.w <= w && r.y + r.h <= h;
}

TEST(Layout, PanesStayOnScreenForAnyTheme)
{
    struct Case {
        int hmargin, vmargin, spacing, font_height, led_width, led_height;
    };
    // The rows include negative and huge margins, a font of height 0 or 200, and an LED pane
    // larger than the screen.
    const Case cases[] = {
        {4, 4, 5, 9, 120, 48},       {32, 32, 32, 9, 120, 48}, {0, 0, 0, 0, 120, 48},
        {4, 4, 5, 24, 120, 48},      {4, 4, 5, 200, 120, 48},  {32, 32, 32, 32, 120, 48},
        {-10, -10, -10, 9, 120, 48}, {4, 4, 5, 9, 400, 300},   {500, 500, 500, 9, 120, 48},
    };
    for (const Case& c : cases) {
        LayoutInput in = default_input();
        in.hmargin = c.hmargin;
        in.vmargin = c.vmargin;
        in.spacing = c.spacing;
        in.font_height = c.font_height;
        in.led_width = c.led_width;
        in.led_height = c.led_height;
        const ScreenLayout l = compute_layout(in);
        for (const Rect* r : {&l.led, &l.list, &l.info, &l.spectrum})
            EXPECT_TRUE(inside(*r, 320, 240))
                << c.hmargin << "/" << c.vmargin << "/" << c.spacing << "/" << c.font_height << ": "
                << r->x << "," << r->y << " " << r->w << "x" << r->h;
        EXPECT_GE(l.label_x, 0);
        EXPECT_GE(l.label_y, 0);
    }
}

TEST(Layout, TallFontShrinksInformationPaneFirst)
{
    LayoutInput in = default_input();
    in.font_height = 16; // 11 * 16 + 22 = 198 rows would not fit
    // The pane starts at 4 + 5 + 16 + 48 + 5 = 78, so 198 rows would end at 276. The spectrum
    // keeps its 40 rows from 200 on, which leaves 117 for the information.
    const ScreenLayout l = compute_layout(in);
    EXPECT_EQ(l.spectrum.h, 40);
    EXPECT_EQ(l.spectrum.y + l.spectrum.h, 240);
    EXPECT_EQ(l.info.y + l.info.h + 5, l.spectrum.y);
}

} // namespace
