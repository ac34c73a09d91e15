// Drawing helpers shared by the panes, on RGB565 pixels. The surface forms
// clip to the surface; the raw forms trust the caller's rectangle. Main
// thread only.
#pragma once

#include <cstdint>

struct SDL_Surface;

// 0xRRGGBB to RGB565 by the top 5, 6 and 5 bits, without rounding.
inline uint16_t rgb565(int rgb) {
    return static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

// Pixels per row of a 16-bit surface (its pitch, not its width).
int surface_stride(const SDL_Surface* surface);

// Shows the part inside the surface, when it is the surface the display shows.
void update_rect(SDL_Surface* surface, int x, int y, int w, int h);
// Between these two, update_rect only collects its rectangles (up to 16; a
// further one updates the whole surface); the end hands them to SDL in one
// call, so the screen is updated once per redraw.
void begin_screen_updates();
void end_screen_updates();

// Brighten (delta > 0) or darken a block in place: rows rows of count pixels,
// or columns columns of count pixels; stride in pixels. Green moves by delta,
// red and blue by delta >> 1, each clamped.
void shade_horizontal(uint16_t* pixels, int count, int rows, int stride, int delta);
void shade_vertical(uint16_t* pixels, int count, int columns, int stride, int delta);

// The sunken bevel around the rectangle, bevel_thickness pixels wide.
void draw_bevel(SDL_Surface* surface, int x, int y, int w, int h);
// Columns run from colour from at the left towards to (0xRRGGBB).
void fill_gradient(SDL_Surface* surface, int x, int y, int columns, int rows, int from, int to);
// A solid RGB565 rectangle.
void fill_rect(SDL_Surface* surface, int x, int y, int w, int h, uint16_t color);
// n RGB565 colours from from towards to (the last one step short of to).
void make_color_ramp(int from, int to, int n, uint16_t* out);
