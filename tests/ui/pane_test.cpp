// Pane base, drawing helpers, SongInfoPane, ListPane and Equalizer on an
// in-memory surface with the built-in font.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lists/file_list.h"
#include "theme_defaults.h"
#include "ui/bitmap_font.h"
#include "ui/draw.h"
#include "ui/equalizer.h"
#include "ui/list_pane.h"
#include "ui/pane.h"
#include "ui/screen.h"
#include "ui/song_info_pane.h"

namespace {

// A list filled by hand. The rows, the cursor and the first visible row live in the base class,
// where ListPane reads and moves them.
class Rows : public IFileList {
public:
    const char* GetDirectory() const override { return nullptr; }
    int Enter(int) override { return 0; }
    bool IsFlagged(int i) const override { return i == flagged; }
    // A size of -1 stands for a folder; -1 for length or subtune means the entry has none.
    void Add(const std::string& name, int64_t size, int length = -1, int subtune = -1) {
        FileEntry e;
        e.name = name;
        e.size = size;
        e.length = length;
        e.subtune = subtune;
        entries.push_back(e);
    }
    // No row has index -1, so nothing is flagged by default.
    int flagged = -1;
};

class Panes : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenSettings theme = default_theme();
        // Distinct text colours, so the precedence shows.
        theme.colors[kFlagTextCol] = 0x110000;
        theme.colors[kMarkTextCol] = 0x220000;
        theme.colors[kDirCol] = 0x330000;
        theme.colors[kM3uTextCol] = 0x440000;
        theme.colors[kTextCol] = 0x550000;
        screen.ApplySettings(theme);
        screen.prop_font = font_builtin();
        screen.surface = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        video_ready = false;
        line_gap = 1;
    }
    void TearDown() override { SDL_FreeSurface(screen.surface); }
    uint16_t Pixel(int x, int y) const {
        return static_cast<uint16_t*>(screen.surface->pixels)[y * surface_stride(screen.surface) + x];
    }
    int CountInRow(int y0, int height, uint16_t colour) const {
        int n = 0;
        for (int y = y0; y < y0 + height; ++y)
            for (int x = 0; x < 320; ++x) n += Pixel(x, y) == colour;
        return n;
    }
    void Clear(uint16_t colour) { fill_rect(screen.surface, 0, 0, 320, 240, colour); }
    // '#' where a pixel has the colour, '.' elsewhere, row by row.
    std::string Ink(int x0, int y0, int width, int height, uint16_t colour) const {
        std::string mask;
        for (int y = y0; y < y0 + height; ++y) {
            for (int x = x0; x < x0 + width; ++x) mask += Pixel(x, y) == colour ? '#' : '.';
            mask += '\n';
        }
        return mask;
    }
    // The ink of text drawn by the font alone in the bottom strip, which the
    // panes under test leave alone; *width gets its width.
    std::string TextInk(const char* text, int colour, int* width) {
        fill_rect(screen.surface, 0, 220, 320, 20, 0);
        font_set_target(static_cast<uint16_t*>(screen.surface->pixels), surface_stride(screen.surface), 240, 0, 320);
        font_set_colors(colour, 0x000000);
        *width = font_draw_text(font_builtin(), text, 0, 220);
        return Ink(0, 220, *width, 8, rgb565(colour));
    }
    // True when text in colour stands at (x, y) of the screen.
    bool TextAt(const char* text, int colour, int x, int y) {
        int width = 0;
        const std::string wanted = TextInk(text, colour, &width);
        return Ink(x, y, width, 8, rgb565(colour)) == wanted && wanted.find('#') != std::string::npos;
    }
    Screen screen;
};

TEST_F(Panes, DrawTextMeasuresCutsAndAligns) {
    Pane pane(10, 10, 50, 40, &screen);
    const std::string long_text(200, 'x');
    // Row -1 only measures, so the text is not cut: 200 x 5 = 1000. On a real row it is cut to the
    // ten characters that fit in 50 pixels.
    EXPECT_EQ(pane.DrawText(long_text.c_str(), 0, -1), 1000);
    EXPECT_EQ(pane.DrawText(long_text.c_str(), 0, 0), 50);
    // Column 2 starts two nominal widths in, which leaves 40 of the 50 pixels.
    EXPECT_EQ(pane.DrawText(long_text.c_str(), 2, 0), 40);
    // A single character is kept even when the pane is too narrow for it.
    Pane narrow(0, 0, 3, 10, &screen);
    EXPECT_EQ(narrow.DrawText("WWW", 0, 0), 5);

    Clear(0);
    font_set_colors(0xFFFFFF, 0x000000);
    // DrawText draws through the shared font target, so the pixel checks need it to point at this
    // surface.
    font_set_target(static_cast<uint16_t*>(screen.surface->pixels), surface_stride(screen.surface), 240, 0, 320);
    // col -1: the text ends one nominal width (5) before the right edge.
    EXPECT_EQ(pane.DrawText("||", -1, 1), 10);
    // line_gap / 2 is 0 in integer arithmetic, so row 1 starts at 10 + 0 + 9 = 19.
    const int top = 10 + line_gap / 2 + 1 * (8 + line_gap);
    // The text starts at x = 10 + 50 - 5 - 10 = 45, so the ink of the first bar is at 46.
    EXPECT_EQ(Pixel(10 + 50 - 5 - 10 + 1, top + 3), 0xFFFF);  // '|' of the built-in font is in column 1
    EXPECT_EQ(Pixel(10 + 50 - 5 + 1, top + 3), 0x0000);
}

TEST_F(Panes, RedrawOfAnEmptyPaneKeepsItsFlags) {
    Pane pane(0, 0, 0, 30, &screen);
    pane.Redraw();
    // Nothing can be drawn at width 0, so both flags stay set and the pane is still painted once
    // it gets a size.
    EXPECT_EQ(pane.dirty, kDirtyContent | kDirtyFrame);
    pane.SetSize(20, 30);
    pane.Redraw();
    EXPECT_EQ(pane.dirty, 0);
    EXPECT_EQ(Pixel(5, 5), rgb565(screen.settings.colors[kBgCol]));
}

TEST_F(Panes, HelpersShadeGradeAndClip) {
    SDL_Surface* s = screen.surface;
    // Column n shows n quarters of the way, so the end colour itself is not reached: column 3
    // holds 23, 47, 23 instead of 31, 63, 31.
    fill_gradient(s, 0, 0, 4, 2, 0x000000, 0xFFFFFF);
    EXPECT_EQ(Pixel(0, 1), 0x0000);
    EXPECT_EQ(Pixel(1, 1), 0x39E7);
    EXPECT_EQ(Pixel(2, 1), 0x7BEF);
    EXPECT_EQ(Pixel(3, 1), 0xBDF7);
    fill_gradient(s, 0, 0, 3, 1, 0x123456, 0x123456);
    EXPECT_EQ(Pixel(2, 0), rgb565(0x123456));

    // White, black and a middle grey of 16, 32, 16: the first two test the limits at either end,
    // the third the step size.
    uint16_t pixels[3] = {0xFFFF, 0x0000, 0x8410};
    shade_horizontal(pixels, 1, 1, 1, 5);
    shade_horizontal(pixels + 1, 1, 1, 1, -5);
    shade_horizontal(pixels + 2, 1, 1, 1, -5);
    EXPECT_EQ(pixels[0], 0xFFFF);
    EXPECT_EQ(pixels[1], 0x0000);
    // Green has twice as many levels, so it loses the full 5 while red and blue lose half of that,
    // rounded up to 3. The result is 13, 27, 13.
    EXPECT_EQ(pixels[2], static_cast<uint16_t>((16 - 3) << 11 | (32 - 5) << 5 | (16 - 3)));

    uint16_t ramp[4];
    make_color_ramp(0x000000, 0xFFFFFF, 4, ramp);
    // The ramp stops one step short of the end colour, as the gradient does.
    EXPECT_EQ(ramp[3], 0xBDF7);

    // Bevels and fills at and past the edges stay on the surface.
    Clear(0x8410);
    draw_bevel(s, 0, 0, 320, 240);
    draw_bevel(s, -20, 230, 400, 40);
    fill_rect(s, 300, 200, 100, 100, 0);
    fill_gradient(s, -50, -50, 500, 500, 0, 0xFFFFFF);
    // A global shared by all bevels, set back to 1 at the end so that later tests see the usual
    // thickness.
    bevel_thickness = 2;
    draw_bevel(s, 10, 10, 20, 20);
    // The top edge: rows 8 and 9, columns 8 to 29 (two left of the pane, w + 2 long).
    EXPECT_NE(Pixel(8, 8), Pixel(8, 7));
    EXPECT_EQ(Pixel(8, 8), Pixel(8, 9));
    // 22 pixels from column 8 end at column 29; column 30 on the next line must be untouched.
    EXPECT_NE(Pixel(29, 8), Pixel(29, 7));
    EXPECT_EQ(Pixel(30, 8), Pixel(30, 7));
    bevel_thickness = 1;
}

TEST_F(Panes, SongInformationHoldsLongTextsAndShowsTheLength) {
    SongInfoPane info(200, 50, 104, 110, &screen);
    const std::string tag(5000, 'T');
    info.SetCount(9);
    // The count is limited to the five entries the pane has room for.
    EXPECT_EQ(info.count, 5);
    info.SetLabel(tag.c_str(), 0);
    info.SetValue(tag.c_str(), 4);
    // Index 5 is one past the last entry and -1 is before the first; both calls must be ignored.
    info.SetLabel("x", 5);
    info.SetValue("x", -1);
    // The full text is stored; shortening it is left to drawing.
    EXPECT_EQ(info.values[4].size(), 5000u);
    info.SetLength(61);
    Clear(0);
    info.Redraw();
    const uint16_t bar = rgb565(screen.settings.colors[kSong0Col]);
    const int row = 8 + 2;
    // Ten rows of 10 pixels come first, two for each of the five entries, so the length row starts
    // at y = 150.
    EXPECT_EQ(Pixel(200, 50 + 10 * row), bar);  // the length row
    // The rows above are spaced with a gap of 2, but the global one must still be 1 after the
    // redraw.
    EXPECT_EQ(line_gap, 1);

    info.SetLength(0);
    info.SetCount(0);
    info.Redraw();
    // With no length and no entries the same spot shows plain background, so the old bar was
    // erased.
    EXPECT_EQ(Pixel(200, 50 + 10 * row), rgb565(screen.settings.colors[kBgCol]));
}

// Setting what the pane already shows leaves it clean: a redraw every pass
// draws nothing unless a text, the count or the length changed.
TEST_F(Panes, SongInformationIsDirtyOnlyWhenSomethingChanged) {
    SongInfoPane info(200, 50, 104, 110, &screen);
    info.SetCount(2);
    info.SetLabel("Title", 0);
    info.SetValue("Song", 0);
    info.SetLength(61);
    info.Redraw();
    EXPECT_EQ(info.dirty, 0);
    info.SetCount(2);
    info.SetLabel("Title", 0);
    info.SetValue("Song", 0);
    info.SetValue(nullptr, 3);
    info.SetLength(61);
    EXPECT_EQ(info.dirty, 0);
    const struct {
        const char* what;
        void (*change)(SongInfoPane&);
    } changes[] = {
        {"count", [](SongInfoPane& p) { p.SetCount(3); }},
        {"label", [](SongInfoPane& p) { p.SetLabel("Artist", 0); }},
        {"value", [](SongInfoPane& p) { p.SetValue("Other", 0); }},
        {"length", [](SongInfoPane& p) { p.SetLength(62); }},
    };
    for (const auto& c : changes) {
        info.dirty = 0;
        c.change(info);
        EXPECT_EQ(info.dirty, kDirtyContent) << c.what;
    }
}

TEST_F(Panes, ListRowTexts) {
    Rows rows;
    struct Case {
        int64_t size;
        int length, subtune;
        const char* name;
        const char* detail;
        const char* shown;
    };
    // Lengths are in milliseconds, and anything below one second shows the size instead. Sizes are
    // divided by 1024 and rounded down, so 1048575 is 1023K. Subtunes count from 0 but are shown
    // from 1. Folders and archives get brackets and no detail, even when a length is known.
    const Case cases[] = {
        {500, 999, -1, "a.mod", " 500B", "a.mod"},
        {500, 1000, -1, "a.mod", "00:01", "a.mod"},
        {1023, -1, -1, "a.mod", "1023B", "a.mod"},
        {1024, -1, -1, "a.mod", "   1K", "a.mod"},
        {1048575, -1, -1, "a.mod", "1023K", "a.mod"},
        {1048576, -1, -1, "a.mod", "   1M", "a.mod"},
        {5000, 90000, 0, "a.sid", "(1) 01:30", "a.sid"},
        {5000, -1, 2, "a.sid", "(3)    4K", "a.sid"},
        {-1, -1, -1, "Music", "", "[Music]"},
        {4096, 5000, -1, "songs.zip", "", "[songs.zip]"},
    };
    // Added in order and before the long name, so row i is case i and the long name is row 10.
    for (const Case& c : cases) rows.Add(c.name, c.size, c.length, c.subtune);
    ListPane pane(0, 0, 200, 100, &screen);
    pane.list = &rows;
    rows.Add(std::string(300, 'n'), 10);
    // Even with ample width a name is limited to 127 characters.
    EXPECT_EQ(pane.RowName(static_cast<int>(std::size(cases)), 10000).size(), 127u);
    // Four characters take 20 pixels and a fifth would need 25. With no width at all, one
    // character is still kept.
    EXPECT_EQ(pane.RowName(static_cast<int>(std::size(cases)), 23), "nnnn");
    EXPECT_EQ(pane.RowName(static_cast<int>(std::size(cases)), 0), "n");
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(pane.RowDetail(i), cases[i].detail) << i;
        EXPECT_EQ(pane.RowName(i, 1000), cases[i].shown) << i;
    }
}

TEST_F(Panes, ListColourPrecedence) {
    Rows rows;
    rows.Add("flagged-and-cursor.mod", 10);
    rows.Add("cursor.mod", 10);
    rows.Add("folder", -1);
    rows.Add("archive.7z", 10);
    rows.Add("list.m3u", 10);
    rows.Add("song.mod", 10);
    rows.flagged = 0;
    ListPane pane(0, 0, 200, 100, &screen);
    pane.list = &rows;
    const int* c = screen.settings.colors;
    // Row 0 is both flagged and under the cursor, and the flag decides the text colour.
    rows.cursor = 0;
    EXPECT_EQ(pane.RowColor(0), c[kFlagTextCol]);
    rows.cursor = 1;
    EXPECT_EQ(pane.RowColor(1), c[kMarkTextCol]);
    // The cursor is on row 1, so the rows from here on show the colour of their type. A folder and
    // an archive share one colour.
    EXPECT_EQ(pane.RowColor(2), c[kDirCol]);
    EXPECT_EQ(pane.RowColor(3), c[kDirCol]);
    EXPECT_EQ(pane.RowColor(4), c[kM3uTextCol]);
    EXPECT_EQ(pane.RowColor(5), c[kTextCol]);

    // A flagged row under the cursor: flagged text on the cursor bar.
    rows.cursor = 0;
    pane.Redraw();
    // The title takes the first text row, so list row 0 starts at y = 9.
    const int row_y = 1 * (8 + line_gap);
    // Column 199 is the last of the pane: the cursor bar spans its full width, past the end of the
    // name.
    EXPECT_EQ(Pixel(199, row_y), rgb565(c[kMarkCol]));
    EXPECT_GT(CountInRow(row_y, 9, rgb565(c[kFlagTextCol])), 10);
    EXPECT_EQ(CountInRow(row_y, 9, rgb565(c[kMarkTextCol])), 0);
}

TEST_F(Panes, ListCursorMovesAndScrolls) {
    Rows rows;
    for (int i = 0; i < 10; ++i) rows.Add("song" + std::to_string(i) + ".mod", 100);
    ListPane pane(0, 0, 200, 100, &screen);
    pane.list = &rows;
    // Set directly because this test scrolls without drawing; Redraw works the number out from the
    // pane height.
    pane.rows = 4;
    std::vector<int> first_rows;
    pane.MoveCursor(kCursorTo, 0);
    for (int i = 0; i < 9; ++i) {
        pane.MoveCursor(kCursorDown);
        first_rows.push_back(rows.first_row);
    }
    EXPECT_EQ(rows.cursor, 9);
    // The window stays while the cursor is inside it. Stepping to row 4 leaves rows 0 to 3, so row
    // 3 becomes the first, which keeps one row of overlap; stepping to 7 makes it 6.
    EXPECT_EQ(first_rows, (std::vector<int>{0, 0, 0, 3, 3, 3, 6, 6, 6}));
    pane.MoveCursor(kCursorDown);
    EXPECT_EQ(rows.cursor, 9);
    pane.MoveCursor(kCursorPageUp);
    // A page is the four visible rows: 9 - 4 = 5. That is above first row 6, so the window moves
    // up to 3.
    EXPECT_EQ(rows.cursor, 5);
    EXPECT_EQ(rows.first_row, 3);
    // A target before the start is brought to row 0, and the window follows.
    pane.MoveCursor(kCursorTo, -7);
    EXPECT_EQ(rows.cursor, 0);
    EXPECT_EQ(rows.first_row, 0);

    Rows five;
    for (int i = 0; i < 5; ++i) five.Add("x.mod", 1);
    pane.list = &five;
    pane.rows = 8;
    pane.MoveCursor(kCursorTo, 0);
    pane.MoveCursor(kCursorPageDown);
    // A page of eight would pass the end, so the cursor stops on the last row. All five fit, so
    // nothing scrolls.
    EXPECT_EQ(five.cursor, 4);
    EXPECT_EQ(five.first_row, 0);

    Rows empty;
    pane.list = &empty;
    pane.MoveCursor(kCursorDown);
    // An empty list has no row to point at, so the cursor stays at -1, and drawing has to cope
    // with that.
    EXPECT_EQ(empty.cursor, -1);
    EXPECT_EQ(empty.first_row, 0);
    pane.Redraw();
}

TEST_F(Panes, ListRendersTitleMarkersAndLongNames) {
    Rows rows;
    for (int i = 0; i < 40; ++i) rows.Add(std::string(300, 'a' + i % 26) + ".mod", 100 * i);
    ListPane pane(-5, 230, 400, 100, &screen);  // partly off the surface
    pane.list = &rows;
    pane.SetTitle(std::string(500, 'T').c_str(), 0xFFFFFF, 0x000080);
    // Titles are cut when set, to the same 127 characters as row names.
    EXPECT_EQ(pane.title.size(), 127u);
    pane.Redraw();
    ListPane inside(0, 0, 150, 100, &screen);
    inside.list = &rows;
    inside.Redraw();
    // The pane height holds eleven text rows, and two of them are not available to the list, which
    // leaves nine.
    EXPECT_EQ(inside.rows, 100 / 9 - 2);
    inside.MoveCursor(kCursorTo, 20);
    inside.Redraw();
    // Row 20 is beyond the nine visible ones, so the window must have moved.
    EXPECT_GT(rows.first_row, 0);
}

// Title bar and text on row 0, the "..." markers in column 1 of the first and
// last row when rows lie above or below the window.
TEST_F(Panes, ListTitleAndMarkersStandInTheirCells) {
    Rows rows;
    for (int i = 0; i < 20; ++i) rows.Add("row" + std::to_string(i) + ".mod", 100);
    ListPane pane(0, 0, 200, 100, &screen);  // 9-pixel rows: 11 fit, 8 for entries under the title
    pane.list = &rows;
    const int title_colour = 0xFFFF00, bar_colour = 0x000080;
    pane.SetTitle("Title", title_colour, bar_colour);
    const int text = screen.settings.colors[kTextCol];
    struct Case {
        int first_row;
        bool top, bottom;
    };
    for (const Case& c : {Case{0, false, true}, Case{6, true, true}, Case{12, true, false}}) {
        Clear(0);
        rows.first_row = c.first_row;
        rows.cursor = c.first_row;
        pane.dirty = kDirtyContent;
        pane.Redraw();
        ASSERT_EQ(pane.rows, 8);
        EXPECT_EQ(Pixel(199, 0), rgb565(bar_colour)) << c.first_row;
        EXPECT_EQ(Pixel(199, 7), rgb565(bar_colour)) << c.first_row;
        EXPECT_TRUE(TextAt("Title", title_colour, 0, 0)) << c.first_row;
        EXPECT_EQ(TextAt("...", text, 5, 9), c.top) << c.first_row;
        EXPECT_EQ(TextAt("...", text, 5, 90), c.bottom) << c.first_row;
        // Without a marker its row is empty.
        if (!c.top) {
            EXPECT_EQ(CountInRow(9, 9, rgb565(text)), 0);
        }
        if (!c.bottom) {
            EXPECT_EQ(CountInRow(90, 9, rgb565(text)), 0);
        }
        // The first entry shown sits on row 2, under the top marker's row.
        const std::string first = "row" + std::to_string(c.first_row) + ".mod";
        EXPECT_TRUE(TextAt(first.c_str(), screen.settings.colors[kMarkTextCol], 5, 18)) << c.first_row;
    }
}

// Labels on even rows over the label bar, values under them, both two pixels
// in from the pane's left edge; rows are 10 pixels high with the text one
// pixel down.
TEST_F(Panes, SongInformationPlacesLabelsAndValues) {
    SongInfoPane info(150, 20, 120, 110, &screen);
    const char* labels[] = {"Title", "Author", "Format"};
    const char* values[] = {"Song", "Someone", "MP3"};
    info.SetCount(3);
    for (int i = 0; i < 3; ++i) {
        info.SetLabel(labels[i], i);
        info.SetValue(values[i], i);
    }
    info.SetLength(75);
    Clear(0);
    info.Redraw();
    const int* c = screen.settings.colors;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(TextAt(labels[i], c[kInfoTextCol], 152, 21 + 20 * i)) << labels[i];
        EXPECT_TRUE(TextAt(values[i], c[kTextCol], 152, 31 + 20 * i)) << values[i];
        EXPECT_EQ(Pixel(150, 20 + 20 * i), rgb565(c[kSong0Col])) << i;  // the label bar's left end
        EXPECT_EQ(Pixel(150, 30 + 20 * i), rgb565(c[kBgCol])) << i;    // no bar under a value
    }
    EXPECT_TRUE(TextAt("Length: 01:15", c[kInfoTextCol], 152, 121));
}

TEST_F(Panes, EqualizerBandsAndBars) {
    Equalizer eq(10, 10, 104, 34, &screen);
    const int expected_bands[28] = {0,  4,  6,  10, 12, 16, 20, 22, 26,  30,  34,  40,  44,  50,
                                    54, 60, 66, 72, 80, 86, 94, 102, 110, 118, 128, 138, 148, 158};
    for (int i = 0; i < 28; ++i) EXPECT_EQ(eq.band_start[i], expected_bands[i]) << i;
    EXPECT_EQ(eq.band_width, 4);
    EXPECT_EQ(eq.dirty, kDirtyContent);

    // One Feed keeps the pane animating for six frames: a full bar falls in
    // six frames; silence draws one frame, and the pane then stays as it is.
    std::vector<int16_t> silence(1024, 0);
    eq.Feed(silence.data(), 1024);
    EXPECT_EQ(eq.activity, 35);
    eq.levels[3] = 35;
    int frames = 0;
    while (eq.Render()) ++frames;
    EXPECT_EQ(frames, 6);
    eq.Feed(silence.data(), 1024);
    EXPECT_EQ(eq.Render(), 1);  // the last rows of the fallen bar go
    eq.Feed(silence.data(), 1024);
    EXPECT_EQ(eq.Render(), 0);
    eq.DrawFrame(false);
    EXPECT_EQ(eq.Render(), 1);

    // Rows drawn for a level: (level - 1) / 2.
    const uint16_t background = rgb565(screen.settings.colors[kEqBgCol]);
    for (int level : {1, 2, 3, 4, 35}) {
        Clear(0xFFFF);
        eq.SetPosition(10, 10);  // what the pane showed is gone
        eq.levels[0] = static_cast<int16_t>(level);
        eq.activity = 1;
        eq.Render();
        int drawn = 0;
        for (int r = 0; r < 34; r += 2) drawn += Pixel(10, 10 + r) != background;
        EXPECT_EQ(drawn, (level - 1) / 2) << level;
    }
    EXPECT_EQ(Pixel(10, 10 + 32), static_cast<uint16_t>(eq.bar_colors[0]));

    // Band sums of 15 and 1000.
    eq.levels[0] = eq.levels[1] = 0;
    for (int16_t& v : eq.spectrum) v = 0;
    eq.Clear();
    EXPECT_EQ(Pixel(11, 11), 0);
    std::vector<int16_t> bad(16, 0);
    eq.spectrum[0] = 15;
    eq.spectrum[4] = 1000;
    eq.Feed(bad.data(), 16);  // an unsupported size leaves the spectrum as it is
    EXPECT_EQ(eq.levels[0], 0);
    EXPECT_EQ(eq.levels[1], 35);
}

// A pane whose bars keep their heights draws nothing and asks for no update;
// the same samples again reuse their spectrum.
TEST_F(Panes, EqualizerUpdatesOnlyWhenABarChanges) {
    Equalizer eq(10, 10, 104, 34, &screen);
    std::vector<int16_t> tone(1024), samples;
    for (int t = 0; t < 1024; ++t) tone[t] = static_cast<int16_t>(8000 * ((t / 8) % 2 ? 1 : -1));
    samples = tone;
    eq.Feed(samples.data(), 1024);
    ASSERT_EQ(eq.transforms, 1);
    int16_t fed_levels[Equalizer::kBands];
    std::copy(eq.levels, eq.levels + Equalizer::kBands, fed_levels);
    ASSERT_EQ(eq.Render(), 1);

    // Paused: the same samples on every pass.
    for (int pass = 0; pass < 3; ++pass) {
        samples = tone;
        eq.Feed(samples.data(), 1024);
        EXPECT_TRUE(std::equal(fed_levels, fed_levels + Equalizer::kBands, eq.levels)) << pass;
        Clear(0x1234);
        EXPECT_EQ(eq.Render(), 0) << pass;
        EXPECT_EQ(CountInRow(0, 240, 0x1234), 320 * 240) << pass;  // nothing drawn
    }
    EXPECT_EQ(eq.transforms, 1);

    // Other samples: a new spectrum, and the bars drawn again.
    samples.assign(1024, 0);
    eq.Feed(samples.data(), 1024);
    EXPECT_EQ(eq.transforms, 2);
    EXPECT_EQ(eq.Render(), 1);
}

TEST_F(Panes, EqualizerSurvivesTinyAndTallPanes) {
    // Covers no height at all, the step from 64 to 65 around the limit on colours, and nearly the
    // full surface.
    for (int h : {0, 1, 2, 3, 64, 65, 100, 230}) {
        Equalizer eq(0, 0, 104, h, &screen);
        EXPECT_LE(eq.color_count, 64);
        EXPECT_GE(eq.color_count, 1);
        // The largest 16-bit level asks for far more rows than any of these panes has, so drawing
        // must stop at the pane height.
        for (int16_t& v : eq.levels) v = 32767;
        eq.activity = 1;
        eq.Render();
        // The levels stay at their maximum while the pane shrinks, so the second drawing must use
        // the new height.
        eq.SetSize(104, h / 2);
        eq.activity = 1;
        eq.Render();
    }
    // Hangs 64 pixels over the right edge and 80 over the bottom. Level 101 gives (101 - 1) / 2 =
    // 50 rows, the full height of 100, so bars are drawn across both edges.
    Equalizer off(280, 220, 104, 100, &screen);
    for (int16_t& v : off.levels) v = 101;
    off.activity = 1;
    off.Render();
}

}  // namespace
