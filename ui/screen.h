// The screen: video mode, background, fonts and the text console, plus the
// state the panes share. One global Screen, the_screen. Main thread only.
#pragma once

#include <string>

struct SDL_Surface;
struct BitmapFont;

// The theme colours, in the order of ScreenSettings::colors.
enum ThemeColor {
    kCol0, kCol1, kCol2, kBgCol, kMarkCol, kDirCol, kTextCol, kFlagTextCol,
    kMarkTextCol, kInfoTextCol, kM3uTextCol, kSong0Col, kSong1Col, kLcd0Col,
    kLcd1Col, kLcd2Col, kEq0Col, kEq1Col, kEq2Col, kEqBgCol, kBTitleCol0,
    kBTitleCol1, kPTitleCol0, kPTitleCol1, kSTitleCol0, kSTitleCol1,
    kThemeColorCount
};

// What the screen needs from the theme; the leading part of the application.
struct ScreenSettings {
    int width = 320;
    int height = 240;
    std::string fixed_font_path;
    std::string prop_font_path;    // empty: the built-in font
    std::string background_path;   // empty: no background image
    int colors[kThemeColorCount] = {};  // 0xRRGGBB
};

// The colours the panes draw their text and highlights in (0xRRGGBB).
struct ScreenColors {
    int col1, bgcol, textcol, markcol, dircol, m3utextcol, flagtextcol,
        marktextcol, infotextcol, song0col, song1col;
};

extern ScreenColors screen_colors;
extern int bevel_thickness;   // 1 up to 320 pixels wide, else 2
extern int line_gap;          // extra pixels between text rows (1; 2 while song information renders)
extern bool video_ready;      // set by Screen::Setup

class Screen {
public:
    ScreenSettings settings;
    SDL_Surface* surface = nullptr;
    BitmapFont* fixed_font = nullptr;
    BitmapFont* prop_font = nullptr;   // every pane draws with this font
    int console = -1;                  // descriptor of "/dev/console"

    // SDL, video mode, background image, fonts, device layer and console.
    // Ends the process with -1 when the video mode cannot be set.
    void Init(const ScreenSettings& settings);
    // Copies the settings and publishes screen_colors and bevel_thickness.
    void ApplySettings(const ScreenSettings& settings);
    // (Re)creates the screen surface, fills it with COL1 and the background.
    void Setup();
    // Writes the screen as a BMP; SDL's result (0 on success).
    int SaveScreenshot(const char* path);
};

extern Screen the_screen;

// Blits image at (0, 0) with magenta as the transparent colour; NULL: nothing.
void blit_background(SDL_Surface* surface, SDL_Surface* image);
