#include "ui/display.h"

#include <SDL.h>

namespace {

SDL_Surface* drawn = nullptr;  // what the panes draw on
SDL_Surface* shown = nullptr;  // the video surface
Rgb565Tables tables;

uint32_t map(const SDL_PixelFormat* f, int r, int g, int b) {
    return (static_cast<uint32_t>(r >> f->Rloss) << f->Rshift) |
           (static_cast<uint32_t>(g >> f->Gloss) << f->Gshift) |
           (static_cast<uint32_t>(b >> f->Bloss) << f->Bshift) | f->Amask;
}

}  // namespace

void make_rgb565_tables(const SDL_PixelFormat* format, Rgb565Tables* out) {
    for (int byte = 0; byte < 256; ++byte) {
        // High byte: red and the top three bits of green; low byte: the rest.
        out->high[byte] = map(format, byte & 0xF8, (byte & 7) << 5, 0);
        out->low[byte] = map(format, 0, (byte >> 5) << 2, (byte & 31) << 3);
    }
}

void convert_rgb565_rect(const SDL_Surface* from, SDL_Surface* to, const SDL_Rect& rect,
                         const Rgb565Tables& t) {
    for (int row = rect.y; row < rect.y + rect.h; ++row) {
        const uint16_t* source =
            static_cast<const uint16_t*>(from->pixels) + row * (from->pitch / 2) + rect.x;
        uint32_t* target = static_cast<uint32_t*>(to->pixels) + row * (to->pitch / 4) + rect.x;
        for (int i = 0; i < rect.w; ++i) target[i] = t.high[source[i] >> 8] | t.low[source[i] & 255];
    }
}

SDL_Surface* display_open(int width, int height, int depth) {
    if (drawn != shown) SDL_FreeSurface(drawn);
    drawn = shown = nullptr;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (depth == 0) depth = info && info->vfmt->BytesPerPixel == 4 ? info->vfmt->BitsPerPixel : 16;
    if (depth != 16) {
        // Asynchronous: an update only sends its requests (see display_update).
        shown = SDL_SetVideoMode(width, height, depth, SDL_RESIZABLE | SDL_ASYNCBLIT);
        if (shown && shown->format->BytesPerPixel == 4 && !shown->format->Amask) {
            make_rgb565_tables(shown->format, &tables);
            drawn = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
            return drawn;
        }
    }
    // A 16-bit display, or a format our tables do not fit: SDL converts.
    shown = drawn = SDL_SetVideoMode(width, height, 16, SDL_RESIZABLE);
    return drawn;
}

bool display_shows(const SDL_Surface* surface) {
    return surface && surface == drawn && shown == SDL_GetVideoSurface();
}

void display_update(int count, SDL_Rect* rects) {
    if (!drawn || shown != SDL_GetVideoSurface()) return;
    if (drawn != shown) {
        // Not locked: on X11, SDL's lock of an asynchronous surface waits for
        // the server to finish the previous upload, a round trip every pass;
        // a pass later that upload is long done.
        for (int i = 0; i < count; ++i) convert_rgb565_rect(drawn, shown, rects[i], tables);
    }
    SDL_UpdateRects(shown, count, rects);
}
