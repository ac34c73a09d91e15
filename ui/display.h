// The video mode the screen is shown in. The panes draw RGB565; on a 32-bit
// display SDL would convert every update with a generic per-pixel blit, so
// there the pixels go through two lookup tables of ours instead. Main thread
// only.
#pragma once

#include <cstdint>

struct SDL_PixelFormat;
struct SDL_Rect;
struct SDL_Surface;

// The 32-bit pixel of RGB565 value p is high[p >> 8] | low[p & 255]; each
// channel widened by shifting, as SDL's own conversion does for a format
// without alpha.
struct Rgb565Tables {
    uint32_t high[256];
    uint32_t low[256];
};
void make_rgb565_tables(const SDL_PixelFormat* format, Rgb565Tables* tables);
// Converts the rectangle (inside both surfaces) of an RGB565 surface into a
// 32-bit surface of the same size.
void convert_rgb565_rect(const SDL_Surface* from, SDL_Surface* to, const SDL_Rect& rect,
                         const Rgb565Tables& tables);

// Sets the video mode at depth bits (0: the display's own); returns the
// RGB565 surface to draw on (the video surface itself unless the mode is
// 32-bit without alpha), or NULL.
SDL_Surface* display_open(int width, int height, int depth = 0);
// Whether surface is the one display_open returned last.
bool display_shows(const SDL_Surface* surface);
// Shows these rectangles (inside the surface) of the surface drawn on.
void display_update(int count, SDL_Rect* rects);
