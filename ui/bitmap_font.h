// Bitmap fonts and the glyph blitters. A font is a strip of glyphs whose
// pixels are intensities 0..255, drawn through a 256-entry palette from the
// background colour (0) to the foreground colour (255) into an RGB565 target,
// in one of four rotations. All drawing is clipped to the target.
// Main thread only: the target and the palette are global state.
#pragma once

#include <cstddef>
#include <cstdint>

enum FontFlags : uint8_t {
    kFontProportional = 0x01,  // an offsets table is present
    kFontExtraBlock = 0x04,    // the file holds an unused block after the header
    kFontTransparent = 0x08,   // intensity 0 and spaces leave the target alone
    kFontBold = 0x10,          // every glyph drawn twice, one pixel apart
    kFontRanges = 0x40,        // character ranges instead of first..last
};

struct BitmapFont {
    uint8_t flags;
    int8_t spacing;          // proportional: extra advance; glyphs drawn spacing/3 to the right
    uint8_t first_char;
    uint8_t last_char;       // without ranges the font covers first_char .. last_char - 1
    uint8_t char_width;      // fixed: glyph width; proportional: width of a space
    uint8_t char_height;
    uint16_t stride;         // bytes per row of the glyph strip
    const char* name;
    const uint8_t* bitmap;   // char_height rows of stride bytes
    const uint16_t* offsets; // proportional: strip column where each glyph starts, or NULL
    const int32_t* ranges;   // inclusive (first, last) pairs ended by (-1, -1), or NULL
    int glyph_count;         // glyphs the font covers
    int offset_count;        // entries of offsets
};

// Builds a font from the bytes of a font file; copies what it keeps, so data
// may be freed afterwards. NULL when a size, count or offset in the header or
// tables does not fit inside the size bytes.
BitmapFont* font_create(const uint8_t* data, size_t size, const char* name);
// Reads a font file through the device layer; NULL when it does not open or
// is damaged. The font's name is the path's base name.
BitmapFont* font_load(const char* path);
// Releases a font from font_create or font_load (never the built-in one).
void font_free(BitmapFont* font);
// The built-in 5x8 font "fixed" (characters 32..126), created on first use.
BitmapFont* font_builtin();

// Glyph number of character c; 0 for a character the font does not cover.
int font_glyph_index(const BitmapFont* font, int c);
// Draws c (a byte, 0..255) with its top-left corner at (x, y) and returns the
// advance. With y < 0 nothing is drawn: that measures.
int font_draw_char(const BitmapFont* font, int c, int x, int y);
int font_char_width(const BitmapFont* font, int c, int x, int y);
// Draws text from (x, y); returns its width. y < 0 measures.
int font_draw_text(const BitmapFont* font, const char* text, int x, int y);

// The target: pixels of its first row, pixels per row, rows, rotation 0..3,
// and its width in pixels (0: the pitch). NULL or 0 arguments keep the current
// value; a rotation outside 0..3 keeps the current one.
void font_set_target(uint16_t* pixels, int pitch, int height, int rotation, int width = 0);
// Palette from background bg (entry 0) to foreground fg (0xRRGGBB).
void font_set_colors(int fg, int bg);
// Converts count RGB888 colours into the palette from entry index on; returns
// the number written (never past entry 255).
int font_set_palette(const int* colours, int index, int count);
