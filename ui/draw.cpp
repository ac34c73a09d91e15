#include "ui/draw.h"

#include <SDL.h>

#include "ui/display.h"
#include "ui/screen.h"

namespace {

inline int clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// With delta -5, red and blue move by -5 >> 1, which is -3: 0x8410 (16, 32, 16) becomes 0x6B6D
// (13, 27, 13).
inline uint16_t shade(uint16_t p, int delta) {
    const int r = clamp((p >> 11) + (delta >> 1), 31);
    const int g = clamp(((p >> 5) & 63) + delta, 63);
    const int b = clamp((p & 31) + (delta >> 1), 31);
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Cuts (x, y, w, h) to the surface; false when nothing is left.
bool clip(const SDL_Surface* s, int& x, int& y, int& w, int& h) {
    // Fixed before x and y move, so the far edges stay put: x -3 with w 10 becomes x 0 with w 7.
    int x1 = x + w, y1 = y + h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x1 > s->w) x1 = s->w;
    if (y1 > s->h) y1 = s->h;
    w = x1 - x;
    h = y1 - y;
    return w > 0 && h > 0;
}

void shade_block(SDL_Surface* s, int x, int y, int w, int h, int delta) {
    if (!clip(s, x, y, w, h)) return;
    const int stride = surface_stride(s);
    shade_horizontal(static_cast<uint16_t*>(s->pixels) + y * stride + x, w, h, stride, delta);
}

// The three channels of a colour ramp in 8.8 fixed point; At(k) is step k.
struct Ramp {
    // n must not be 0. Steps are truncated toward zero, so for k below n a channel stays between
    // its two ends and At needs no clamp: red from 0 to 255 in 32 steps has dr 2040, and step 16
    // gives 32640, or 15 in five bits.
    int r, g, b, dr, dg, db;
    Ramp(int from, int to, int n)
        : r(((from >> 16) & 255) * 256), g(((from >> 8) & 255) * 256), b((from & 255) * 256),
          dr((((to >> 16) & 255) - ((from >> 16) & 255)) * 256 / n),
          dg((((to >> 8) & 255) - ((from >> 8) & 255)) * 256 / n),
          db(((to & 255) - (from & 255)) * 256 / n) {}
    uint16_t At(int k) const {
        const int R = r + k * dr, G = g + k * dg, B = b + k * db;
        return static_cast<uint16_t>((R & 0xF800) | ((G >> 5) & 0x07E0) | (B >> 11));
    }
};

}  // namespace

int surface_stride(const SDL_Surface* surface) {
    return surface->pitch / 2;
}

namespace {

constexpr int kMaxPendingRects = 16;
bool collecting = false;
SDL_Surface* pending_surface = nullptr;
SDL_Rect pending[kMaxPendingRects];
int pending_count = 0;
bool pending_whole = false;

}  // namespace

void update_rect(SDL_Surface* surface, int x, int y, int w, int h) {
    if (!display_shows(surface) || !clip(surface, x, y, w, h)) return;
    SDL_Rect rect = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                     static_cast<Uint16>(h)};
    if (!collecting) {
        display_update(1, &rect);
        return;
    }
    pending_surface = surface;
    if (pending_count == kMaxPendingRects) {
        pending_whole = true;
        return;
    }
    pending[pending_count++] = rect;
}

void begin_screen_updates() {
    collecting = true;
}

void end_screen_updates() {
    collecting = false;
    // The surface may have been replaced (a new video mode) meanwhile.
    if (display_shows(pending_surface)) {
        SDL_Rect whole = {0, 0, static_cast<Uint16>(pending_surface->w),
                          static_cast<Uint16>(pending_surface->h)};
        if (pending_whole)
            display_update(1, &whole);
        else if (pending_count > 0)
            display_update(pending_count, pending);
    }
    pending_surface = nullptr;
    pending_count = 0;
    pending_whole = false;
}

void shade_horizontal(uint16_t* pixels, int count, int rows, int stride, int delta) {
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < count; ++i) pixels[r * stride + i] = shade(pixels[r * stride + i], delta);
    }
}

void shade_vertical(uint16_t* pixels, int count, int columns, int stride, int delta) {
    for (int c = 0; c < columns; ++c) {
        for (int i = 0; i < count; ++i) pixels[i * stride + c] = shade(pixels[i * stride + c], delta);
    }
}

void draw_bevel(SDL_Surface* surface, int x, int y, int w, int h) {
    if (!surface) return;
    const int t = bevel_thickness;
    SDL_LockSurface(surface);
    // The four strips meet without overlapping, since a pixel shaded twice would stand out.
    shade_block(surface, x - t, y - t, w + 2, t, -5);
    shade_block(surface, x - t, y, t, h, -5);
    shade_block(surface, x, y + h, w + t, t, 5);
    shade_block(surface, x + w, y, t, h, 5);
    SDL_UnlockSurface(surface);
    update_rect(surface, x - 2, y - 2, w + 4, h + 4);
}

void fill_gradient(SDL_Surface* surface, int x, int y, int columns, int rows, int from, int to) {
    if (!surface || columns <= 0) return;
    // Built from the uncut width so that clipping does not shift the colours: x -10 with 100
    // columns starts at k 10 in surface column 0.
    const Ramp ramp(from, to, columns);
    int cx = x, cy = y, cw = columns, ch = rows;
    if (!clip(surface, cx, cy, cw, ch)) return;
    const int stride = surface_stride(surface);
    uint16_t* top = static_cast<uint16_t*>(surface->pixels) + cy * stride;
    for (int k = cx - x; k < cx - x + cw; ++k) {
        const uint16_t colour = ramp.At(k);
        for (int j = 0; j < ch; ++j) top[j * stride + x + k] = colour;
    }
}

void fill_rect(SDL_Surface* surface, int x, int y, int w, int h, uint16_t color) {
    if (!surface || !clip(surface, x, y, w, h)) return;
    const int stride = surface_stride(surface);
    uint16_t* row = static_cast<uint16_t*>(surface->pixels) + y * stride + x;
    for (int j = 0; j < h; ++j, row += stride) {
        for (int i = 0; i < w; ++i) row[i] = color;
    }
}

void make_color_ramp(int from, int to, int n, uint16_t* out) {
    if (n <= 0) return;
    const Ramp ramp(from, to, n);
    for (int k = 0; k < n; ++k) out[k] = ramp.At(k);
}
