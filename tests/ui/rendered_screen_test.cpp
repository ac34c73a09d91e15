// Draws a whole screen the way the application lays it out with the default
// theme, saves it under the build folder and checks pixels of every pane.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lists/file_list.h"
#include "theme_defaults.h"
#include "ui/bitmap_font.h"
#include "ui/draw.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/screen.h"
#include "ui/song_info_pane.h"

namespace {

// An in-memory directory for the list pane. Rows live in the inherited entries vector, and a row
// counts as flagged when its index equals the flagged field, so the initial -1 flags nothing.
class Rows : public IFileList {
public:
    const char* GetDirectory() const override { return "/usr/local/music"; }
    int Enter(int) override { return 0; }
    bool IsFlagged(int i) const override { return i == flagged; }
    // Builds the path from the same directory that GetDirectory reports, so the two strings must
    // be changed together. The test passes a size of -1 for ".." and "Chiptunes"; length and
    // subtune stay -1 when a row has none.
    void Add(const char* name, int64_t size, int length = -1, int subtune = -1) {
        FileEntry e;
        e.name = name;
        e.path = std::string("/usr/local/music/") + name;
        e.size = size;
        e.length = length;
        e.subtune = subtune;
        entries.push_back(e);
    }
    int flagged = -1;
};

// The stride is added after the cast to uint16_t, so it counts pixels and not bytes. Nothing
// checks the range: x and y must lie on the surface, and the surface must hold 16-bit pixels.
uint16_t pixel(SDL_Surface* s, int x, int y) {
    return static_cast<uint16_t*>(s->pixels)[y * surface_stride(s) + x];
}

struct Panes {
    ListPane* list;
    SongInfoPane* info;
    LedControl* leds;
    Equalizer* eq;
};

// The application's layout with margins 4, spacing 5.
void layout(const Panes& p, SDL_Surface* surface, const ScreenSettings& theme) {
    const int W = 320, H = 240, HM = 4, VM = 4, SP = 5;
    const int fh = the_screen.prop_font->char_height;
    // The LED pane sets the width of the whole right column, so its size is read before anything
    // else is placed.
    const int ledW = p.leds->GetWidth(), ledH = p.leds->GetHeight();
    p.leds->SetPosition(W - HM - ledW, VM + SP + fh);
    p.leds->DrawFrame(true);
    p.list->SetPosition(HM, VM + SP + fh);
    // The list takes what the right column leaves: 320 - 8 - ledW - 5 pixels wide and 240 - 8 - fh
    // - 5 high, which ends it at the bottom margin.
    p.list->SetSize(W - 2 * HM - ledW - SP, H - 2 * VM - fh - SP);
    p.list->DrawFrame(true);
    p.info->SetPosition(W - HM - ledW, VM + 2 * SP + fh + ledH);
    // The height follows the font: a character height of 10 would give 11 * 10 + 22 = 132 pixels.
    p.info->SetSize(ledW, 11 * fh + 22);
    p.info->DrawFrame(true);
    p.info->Redraw();
    // The equalizer hangs below the information pane and asks for its height, so this has to come
    // after the SetSize above.
    p.eq->SetPosition(W - HM - ledW, VM + 3 * SP + fh + ledH + p.info->GetHeight());
    p.eq->DrawFrame(true);

    BitmapFont* font = the_screen.prop_font;
    // The font object is shared through the_screen, so its flags are saved here and put back after
    // the captions; otherwise later text in the panes would be drawn with the changed flag.
    const uint8_t flags = font->flags;
    font->flags |= kFontTransparent;
    // Called for its return value, which serves as the caption's width when it is aligned to the
    // right margin. The measured string ends in spaces that the drawn one lacks, so the visible
    // text stops short of the margin.
    const int m = font_draw_text(font, "v1.12 velmora       ", 0, -1);
    // Each caption is drawn twice, first in black one pixel lower as a shadow and then in white.
    // The order matters, since the white text has to end up on top.
    font_set_colors(0x000000, theme.colors[kCol1]);
    font_draw_text(font, "v1.12 velmora", W - HM - m + 1, H - VM - fh + 1);
    font_set_colors(0xFFFFFF, theme.colors[kCol1]);
    font_draw_text(font, "v1.12 velmora", W - HM - m, H - VM - fh);
    font_set_colors(0x000000, theme.colors[kCol1]);
    font_draw_text(font, "for Linux", 74, VM + 1);
    font_set_colors(0xFFFFFF, theme.colors[kCol1]);
    font_draw_text(font, "for Linux", 74, VM);
    font->flags = flags;
    (void)surface;
}

TEST(RenderedScreen, DefaultThemeLayout) {
    ScreenSettings theme = default_theme();
    the_screen.Init(theme);
    SDL_Surface* surface = the_screen.surface;
    ASSERT_NE(surface, nullptr);
    // Proves that the theme's own font was loaded and not a fallback. The layout and the row
    // positions checked below derive from this font's height.
    ASSERT_STREQ(the_screen.prop_font->name, "dejavu8.font");

    const std::string leds = std::string(VELMORA_SOURCE_DIR) + "/data/theme/leds.bmp";
    ListPane list_pane(0, 0, 0, 0);
    SongInfoPane info_pane(0, 0, 0, 0);
    LedControl led_pane(leds.c_str(), 0, 0);
    // Needs the LED pane first: the equalizer is as wide as that pane and a third as high.
    auto equalizer = std::make_unique<Equalizer>(0, 0, led_pane.GetWidth(), led_pane.GetWidth() / 3);
    const Panes p = {&list_pane, &info_pane, &led_pane, equalizer.get()};
    // Draws frames and captions while the panes are still without content; the Redraw calls
    // further down paint the content inside them.
    layout(p, surface, theme);

    Rows rows;
    rows.Add("..", -1);
    rows.Add("Chiptunes", -1);
    rows.Add("Demoscene classics.zip", 2411520);
    rows.Add("favourites.m3u", 812);
    rows.Add("Axel F.sid", 4986, 185000, 0);
    rows.Add("Commando.sid", 6123, -1, 2);
    rows.Add("Ghosts'n Goblins - Title Theme.mod", 154829);
    rows.Add("Lemmings - Tune 1.ogg", 1843200, 142000);
    rows.Add("Monty on the Run.sid", 5812, 338000);
    rows.Add("Ocean Loader 3.sid", 3120);
    rows.Add("Shadow of the Beast.mod", 351026, 264000);
    rows.Add("Turrican II - Freedom.mp3", 6815744, 252000);
    rows.Add("Untitled recording with a very long file name.wav", 10584000);
    // Row 4, counted from zero, is "Axel F.sid". The cursor goes to row 6, so the two kinds of
    // highlighting fall on different rows.
    rows.flagged = 4;
    // Thirty fillers after the thirteen named rows make 43 entries, each with its own name and
    // size.
    for (int i = 0; i < 30; ++i) rows.Add(("Zzz filler " + std::to_string(i) + ".xm").c_str(), 20000 + i);
    // The pane is given the address of the local rows object, so rows has to stay alive for as
    // long as the pane draws.
    p.list->list = &rows;
    p.list->SetTitle(rows.GetDirectory(), theme.colors[kBTitleCol0], theme.colors[kBTitleCol1]);
    p.list->Render();
    p.list->MoveCursor(kCursorTo, 6);

    p.info->SetCount(3);
    p.info->SetLabel("Title", 0);
    p.info->SetValue("Axel F", 0);
    p.info->SetLabel("Author", 1);
    p.info->SetValue("Harold Faltermeyer", 1);
    p.info->SetLabel("Format", 2);
    p.info->SetValue("PSID v2, 6581", 2);
    p.info->SetLength(185);

    p.leds->Set(kLedPlaying, 1);
    p.leds->Set(kLedRepeat, 1);
    p.leds->Set(kLedShuffle, 0);
    p.leds->Set(kLedVolume, 7);
    p.leds->Set(kLedTime, 125);
    p.leds->Set(kLedSubtune, 1);
    p.leds->Set(kLedSubtunes, 3);
    p.leds->Set(kLedLeftLevel, 9);
    p.leds->Set(kLedRightLevel, 7);
    p.leds->Set(kLedClock, 11);
    p.leds->Set(kLedBattery, 9);

    // Two frames of tones, each in every second band, louder towards the bass
    // like most music; the bars keep the higher of the two.
    const int bins[2][13] = {{2, 8, 13, 20, 28, 37, 47, 57, 69, 83, 98, 114, 133},
                             {5, 11, 18, 24, 32, 42, 52, 63, 76, 90, 106, 123, 143}};
    // Each tone makes a whole number of turns in 1024 samples, so its energy stays in one bin. The
    // amplitudes of frame 0 run from 3100 down to 1660 and add up to 30940, those of frame 1 to
    // 30160, so even coinciding peaks fit into 16 bits.
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<int16_t> samples(1024);
        for (int t = 0; t < 1024; ++t) {
            double v = 0;
            for (int k = 0; k < 13; ++k) v += (3100 - 120 * k - 60 * frame) * cos(2 * M_PI * bins[frame][k] * t / 1024 + k);
            samples[t] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
        }
        p.eq->Feed(samples.data(), 1024);
    }

    // Content is painted only after every value is set and both frames are fed, and before the
    // screenshot, so the saved picture and the pixel checks see the same state.
    p.list->Redraw();
    p.info->Redraw();
    p.leds->Redraw();
    p.eq->Redraw();

    const std::string out = std::string(VELMORA_BUILD_DIR) + "/tests/ui/rendered_screen.bmp";
    ASSERT_EQ(the_screen.SaveScreenshot(out.c_str()), 0);

    // Screen background and the bevel's dark top edge above the list pane.
    EXPECT_EQ(pixel(surface, 0, 0), rgb565(theme.colors[kCol1]));
    EXPECT_NE(pixel(surface, p.list->x + 10, p.list->y - 1), rgb565(theme.colors[kCol1]));
    // List: title bar, cursor row highlight, plain background.
    EXPECT_EQ(pixel(surface, p.list->x + p.list->w - 2, p.list->y + 1), rgb565(theme.colors[kBTitleCol1]));
    // One pixel of spacing is added to the character height, which makes this the distance between
    // the tops of two rows.
    const int row_h = the_screen.prop_font->char_height + 1;
    // Cursor index 6 is turned into a row on screen. Subtracting first_row allows for scrolling,
    // and 2 skips the rows above the first entry: with first_row 0 the highlight is expected at
    // row 8.
    const int cursor_row = 6 - rows.first_row + 2;
    EXPECT_EQ(pixel(surface, p.list->x + p.list->w - 1, p.list->y + cursor_row * row_h),
              rgb565(theme.colors[kMarkCol]));
    EXPECT_EQ(pixel(surface, p.list->x + p.list->w - 1, p.list->y + p.list->h - 1), rgb565(theme.colors[kBgCol]));
    // Information: the label bar starts in SONG0COL.
    EXPECT_EQ(pixel(surface, p.info->x, p.info->y), rgb565(theme.colors[kSong0Col]));
    // LEDs: every pixel is its cell's colour.
    int mismatches = 0;
    // The bitmap stores one byte per pixel, an index into cell_colors. Its rows are stepped by
    // pitch because SDL may pad them beyond the width. Mismatches are counted so that a broken
    // pane gives one failure and not one per pixel.
    for (int j = 0; j < p.leds->bitmap->h; ++j) {
        for (int i = 0; i < p.leds->bitmap->w; ++i) {
            const uint8_t v = static_cast<uint8_t*>(p.leds->bitmap->pixels)[j * p.leds->bitmap->pitch + i];
            if (pixel(surface, p.leds->x + i, p.leds->y + j) != p.leds->cell_colors[v]) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(p.leds->IsLit(kLedRepeat));
    // Spectrum: some bar starts in EQ0COL on the bottom drawn row; odd rows keep the frame colour.
    const int bottom = p.eq->y + (p.eq->h & ~1) - 2;
    int lit_bars = 0;
    // Samples the left edge of each band. A bar with any height shows its first colour on the
    // bottom row, so this counts bars, not their heights.
    for (int b = 0; b < Equalizer::kBands; ++b) {
        if (pixel(surface, p.eq->x + b * p.eq->band_width, bottom) == rgb565(theme.colors[kEq0Col])) ++lit_bars;
    }
    EXPECT_GT(lit_bars, 5);
    EXPECT_EQ(pixel(surface, p.eq->x + 1, p.eq->y + 1), rgb565(theme.colors[kEqBgCol]));
    SDL_Quit();
}

// Covers two ways a font can fail to load: the fixed font's path does not exist, and the
// proportional font's file breaks off after 600 bytes.
TEST(RenderedScreen, MissingOrDamagedThemeFontsFallBackToTheBuiltInFont) {
    const std::string damaged = std::string(VELMORA_BUILD_DIR) + "/tests/ui/truncated.font";
    {
        const std::string path = std::string(VELMORA_SOURCE_DIR) + "/data/theme/dejavu8.font";
        SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::vector<char> bytes(600);
        // A full read of 600 bytes is required, so the damaged copy begins with genuine font data
        // and fails for being cut short.
        ASSERT_EQ(SDL_RWread(in, bytes.data(), 1, 600), 600);
        SDL_RWclose(in);
        SDL_RWops* out = SDL_RWFromFile(damaged.c_str(), "wb");
        SDL_RWwrite(out, bytes.data(), 1, 600);
        // The copy must be closed before Init opens it, so that all its bytes have reached the
        // file.
        SDL_RWclose(out);
    }
    ScreenSettings theme = default_theme();
    theme.fixed_font_path = "/nonexistent/fixed.font";
    theme.prop_font_path = damaged;
    the_screen.Init(theme);
    // Compares pointers: both slots must refer to the one built-in font object, not to a font that
    // merely looks like it.
    EXPECT_EQ(the_screen.fixed_font, font_builtin());
    EXPECT_EQ(the_screen.prop_font, font_builtin());
    EXPECT_GE(the_screen.console, 0);
    // The screen starts filled with COL1.
    EXPECT_EQ(pixel(the_screen.surface, 319, 239), rgb565(theme.colors[kCol1]));
    SDL_Quit();
}

// A background whose headers SDL would trust wrongly is left out with a log
// line; the screen starts in the plain theme colour (tools/theme/make_bad_bitmaps.py;
// header_size_196648 is a fuzzer's find, kept as it was).
TEST(RenderedScreen, BadBackgroundsGiveThePlainScreen) {
    const std::string bad = std::string(VELMORA_SOURCE_DIR) + "/tests/ui/fixtures/bad/";
    for (const char* name : {"bits_f807", "bits_264", "pixels_past_end", "huge_width", "not_bmp",
                             "header_size_196648"}) {
        ScreenSettings theme = default_theme();
        theme.background_path = bad + name + ".bmp";
        testing::internal::CaptureStderr();
        the_screen.Init(theme);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Screen::Init - Bad background " + theme.background_path), std::string::npos)
            << name << ": " << log;
        EXPECT_EQ(pixel(the_screen.surface, 160, 120), rgb565(theme.colors[kCol1])) << name;
        SDL_Quit();
    }
}

}  // namespace
