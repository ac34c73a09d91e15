// The theme file ("default.cfg" or the file named on the command line): its
// keys, their defaults, and the values the application takes from it.
#pragma once

#include <array>
#include <string>

#include "app/config.h"

constexpr int kColorCount = 26;

// Index of each colour in Theme::colors, in the theme file's key order.
enum ThemeColor {
    kCol0, kCol1, kCol2, kBgCol, kMarkCol, kDirCol, kTextCol, kFlagTextCol, kMarkTextCol,
    kInfoTextCol, kM3uTextCol, kSong0Col, kSong1Col, kLcd0Col, kLcd1Col, kLcd2Col,
    kEq0Col, kEq1Col, kEq2Col, kEqBgCol, kBTitleCol0, kBTitleCol1, kPTitleCol0,
    kPTitleCol1, kSTitleCol0, kSTitleCol1,
};

extern const char* const kColorKeys[kColorCount];

// Start directory of the lists when the theme file names none.
constexpr const char* kDefaultDirectory = "/usr/local";
// Bounds of DEFLENGTH, the length in seconds given to songs that state none.
constexpr int kMinDefaultLength = 1;
constexpr int kMaxDefaultLength = 24 * 60 * 60;
// Bounds of HMARGIN, VMARGIN and SPACING, in pixels.
constexpr int kMaxMargin = 32;

struct Theme {
    std::array<int, kColorCount> colors{};  // 0xRRGGBB
    std::string fixed_font_path;
    std::string prop_font_path;   // empty: the built-in font
    std::string background_path;  // empty: no background
    std::string led_bitmap_path;
    std::string directory;
    int hmargin = 0;
    int vmargin = 0;
    int spacing = 0;
    int default_length = 0;  // seconds
    bool cpu_scaling = false;
};

// Stores the default of every theme key (DIR and CPUSCALING get none).
void store_theme_defaults(Config& theme);

// The values of a loaded store. Colours are hexadecimal with an optional
// "0x" and masked to 24 bits (no digits: black); margins and spacing are
// decimal, clamped to 0..kMaxMargin; DEFLENGTH is clamped to its bounds.
Theme read_theme(Config& theme);

// Parses a hexadecimal colour text into 0xRRGGBB.
int parse_color(const char* text);
