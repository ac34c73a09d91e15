#include "app/theme.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Shares its index with kColorDefaults and ScreenSettings::colors, so a new key needs the same
// position in all of them. A table left too short still compiles and ends in null pointers.
const char* const kColorKeys[kColorCount] = {
    "COL0",       "COL1",        "COL2",        "BGCOL",       "MARKCOL",    "DIRCOL",
    "TEXTCOL",    "FLAGTEXTCOL", "MARKTEXTCOL", "INFOTEXTCOL", "M3UTEXTCOL", "SONG0COL",
    "SONG1COL",   "LCD0COL",     "LCD1COL",     "LCD2COL",     "EQ0COL",     "EQ1COL",
    "EQ2COL",     "EQBGCOL",     "BTITLECOL0",  "BTITLECOL1",  "PTITLECOL0", "PTITLECOL1",
    "STITLECOL0", "STITLECOL1",
};

namespace {

const char* const kColorDefaults[kColorCount] = {
    "0xF8FCF8", "0x707068", "0x00A0A0", "0xC8C8A8", "0x88A8B8", "0x000070", "0x000000",
    "0x688078", "0x688078", "0xFFFFFF", "0xFFFFFF", "0x596168", "0x8C99A3", "0xC8C8A8",
    "0xB8B898", "0x202020", "0x6C0000", "0xE01700", "0xFDF953", "0x000000", "0xFFFFFF",
    "0x286488", "0xFFFFFF", "0xa40206", "0xFFFFFF", "0x000000",
};

// strtol with the result clamped to [low, high]; text without digits gives 0
// before clamping.
int parse_clamped(const char* text, int base, long low, long high)
{
    if (!text)
        return static_cast<int>(std::clamp(0L, low, high));
    // Clamped while still a long, so a huge number cannot wrap in the cast to int. With bounds 0
    // to 32, "50" gives 32 and "-3" gives 0.
    const long value = strtol(text, nullptr, base);
    return static_cast<int>(std::clamp(value, low, high));
}

std::string text_of(Config& theme, const char* key)
{
    // A std::string must not be built from a null pointer, so a missing key becomes an empty text.
    const char* value = theme.GetText(key);
    return value ? value : "";
}

} // namespace

void store_theme_defaults(Config& theme)
{
    for (int i = 0; i < kColorCount; ++i)
        theme.Get(kColorKeys[i]) = kColorDefaults[i];
    theme.Get("BACKGROUND") = "";
    theme.Get("HMARGIN") = "4";
    theme.Get("VMARGIN") = "4";
    theme.Get("SPACING") = "5";
    theme.Get("DEFLENGTH") = "150";
    theme.Get("FIXEDFONT") = "theme/fixed.font";
    theme.Get("PROPFONT") = "";
    theme.Get("LEDBMP") = "theme/leds.bmp";
}

// The text must not be null; read_theme checks first. Only the low 24 bits stay, so "0x12F8FCF8"
// gives 0xF8FCF8.
int parse_color(const char* text)
{
    // strtoul accepts the "0x" prefix and stops at the first non-digit.
    return static_cast<int>(strtoul(text, nullptr, 16) & 0xFFFFFF);
}

Theme read_theme(Config& theme)
{
    Theme t;
    for (int i = 0; i < kColorCount; ++i) {
        if (const char* value = theme.GetText(kColorKeys[i]))
            t.screen.colors[i] = parse_color(value);
    }
    t.screen.fixed_font_path = text_of(theme, "FIXEDFONT");
    t.screen.prop_font_path = text_of(theme, "PROPFONT");
    t.screen.background_path = text_of(theme, "BACKGROUND");
    t.led_bitmap_path = text_of(theme, "LEDBMP");
    const char* dir = theme.GetText("DIR");
    t.directory = dir ? dir : kDefaultDirectory;
    t.hmargin = parse_clamped(theme.GetText("HMARGIN"), 10, 0, kMaxHMargin);
    t.vmargin = parse_clamped(theme.GetText("VMARGIN"), 10, 0, kMaxVMargin);
    t.spacing = parse_clamped(theme.GetText("SPACING"), 10, 0, kMaxSpacing);
    t.default_length =
        parse_clamped(theme.GetText("DEFLENGTH"), 10, kMinDefaultLength, kMaxDefaultLength);
    const char* scaling = theme.GetText("CPUSCALING");
    t.cpu_scaling = scaling && parse_clamped(scaling, 10, INT_MIN, INT_MAX) != 0;
    return t;
}

std::string theme_file_problem(const char* path)
{
    struct stat st;
    const std::string name = path;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return name + " is a folder, not a theme file. The music folder is set by DIR= in the "
                      "theme file: copy default.cfg, set DIR=" + name + " in the copy and start "
                      "velmora with the copy's name.";
    if (access(path, R_OK) != 0)
        return "cannot read the theme file " + name + ": " + strerror(errno);
    return "";
}
