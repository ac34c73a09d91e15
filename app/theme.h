// The theme file ("default.cfg" or the file named on the command line): its
// keys, their defaults, and the values the application takes from it.
#pragma once

#include <string>

#include "app/config.h"
#include "ui/screen.h"

constexpr int kColorCount = kThemeColorCount;

// Theme file keys of the colours, in the order of ScreenSettings::colors.
extern const char* const kColorKeys[kColorCount];

// Start directory of the lists when the theme file names none.
constexpr const char* kDefaultDirectory = "/usr/local";
// Bounds of DEFLENGTH, the length in seconds given to songs that state none.
constexpr int kMinDefaultLength = 1;
constexpr int kMaxDefaultLength = 24 * 60 * 60;
// Bounds of HMARGIN, VMARGIN and SPACING, in pixels: the two margins of a side
// (or one spacing) still fit on the 320x240 screen. Within them the layout
// shrinks the panes to keep them on the screen.
constexpr int kMaxHMargin = 320 / 2;
constexpr int kMaxVMargin = 240 / 2;
constexpr int kMaxSpacing = 240;

struct Theme {
    ScreenSettings screen; // 320x240, the colours, fonts and background
    std::string led_bitmap_path;
    std::string directory;
    int hmargin = 0;
    int vmargin = 0;
    int spacing = 0;
    int default_length = 0; // seconds
    bool cpu_scaling = false;
};

// Stores the default of every theme key (DIR and CPUSCALING get none).
void store_theme_defaults(Config& theme);

// The values of a loaded store. Colours are hexadecimal with an optional
// "0x" and masked to 24 bits (no digits: black); margins and spacing are
// decimal, clamped to their bounds above; DEFLENGTH is clamped to its bounds.
Theme read_theme(Config& theme);

// Parses a hexadecimal colour text into 0xRRGGBB.
int parse_color(const char* text);

// Why the theme file named on the command line cannot be used ("" when it
// can): a folder (the music folder is set by DIR= inside the theme file) or
// a file that cannot be read.
std::string theme_file_problem(const char* path);
