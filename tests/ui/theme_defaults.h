// The default theme as the application sets it up, for tests that draw.
#pragma once

#include <string>

#include "ui/screen.h"

inline ScreenSettings default_theme() {
    ScreenSettings s;
    // The order has to match the theme's colour indices, as the loop below copies by position. Too
    // few values would leave the rest zero, which is black.
    const int colors[kThemeColorCount] = {
        0xF8FCF8, 0x707068, 0x00A0A0, 0xC8C8A8, 0x88A8B8, 0x000070, 0x000000, 0x688078, 0x688078,
        0xFFFFFF, 0xFFFFFF, 0x596168, 0x8C99A3, 0xC8C8A8, 0xB8B898, 0x202020, 0x6C0000, 0xE01700,
        0xFDF953, 0x000000, 0xFFFFFF, 0x286488, 0xFFFFFF, 0xa40206, 0xFFFFFF, 0x000000};
    for (int i = 0; i < kThemeColorCount; ++i) s.colors[i] = colors[i];
    // Built from the source directory, so the fonts are found whatever directory the tests run in.
    s.fixed_font_path = std::string(VELMORA_SOURCE_DIR) + "/data/theme/fixed.font";
    s.prop_font_path = std::string(VELMORA_SOURCE_DIR) + "/data/theme/dejavu8.font";
    return s;
}
