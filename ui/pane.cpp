/*
 * Runs the redraw cycle the derived panes share. Setters only change fields and set dirty bits;
 * Redraw later draws the frame if asked, locks the surface, sets the text colours and glyph
 * target, and calls the virtual Render. A non-zero result from Render pushes the pane's rectangle
 * to the screen.
 */
#include "ui/pane.h"

#include <SDL.h>

#include <cstring>

#include "ui/bitmap_font.h"
#include "ui/console.h"
#include "ui/draw.h"

Pane::Pane(int x, int y, int w, int h, Screen* screen)
    : surface(nullptr), dirty(kDirtyContent | kDirtyFrame), x(x), y(y), w(w), h(h) {
    Screen* s = screen ? screen : &the_screen;
    font = s->prop_font ? s->prop_font : font_builtin();
    // Points at the screen's own field, not at the surface, so panes follow when Setup replaces
    // it.
    surface = &s->surface;
    settings = s->settings;
}

int Pane::RowHeight() const {
    return font->char_height + line_gap;
}

void Pane::TargetSurface() {
    SDL_Surface* s = *surface;
    if (!s) return;
    font_set_target(static_cast<uint16_t*>(s->pixels), surface_stride(s), s->h, 0, s->w);
}

int Pane::DrawText(const char* text, int col, int row) {
    if (row < 0) return font_draw_text(font, text, 0, -1);
    const int nominal = font->char_width;
    const int available = w - (col >= 0 ? col * nominal : 0);
    char fitted[128];
    // Text beyond 127 characters is dropped before measuring. The loop below then removes
    // characters from the end but keeps one, even if it is too wide.
    strncpy(fitted, text, sizeof fitted - 1);
    fitted[sizeof fitted - 1] = '\0';
    size_t length = strlen(fitted);
    while (length > 1 && Pane::DrawText(fitted, 0, -1) > available) fitted[--length] = '\0';
    const int width = Pane::DrawText(fitted, 0, -1);
    const int top = y + line_gap / 2 + row * RowHeight();
    // Right-aligned example: x = 10, w = 100, nominal width 8, col -1 and a text 30 wide give left
    // = 72, so the text ends at 102.
    const int left = col >= 0 ? x + col * nominal : x + w + col * nominal - width;
    font_draw_text(font, fitted, left, top);
    return width;
}

void Pane::Redraw() {
    SDL_Surface* s = *surface;
    // Comes before the dirty test, so the console and glyph targets are refreshed even when this
    // pane has nothing to draw.
    if (video_ready && s) {
        console_set_framebuffer(static_cast<uint16_t*>(s->pixels), surface_stride(s), s->h);
        TargetSurface();
    }
    if (!dirty || !w || !h || !s) return;
    if (dirty & kDirtyFrame) DrawFrame(true);
    // Cleared after DrawFrame, which sets kDirtyContent, and before Render, so a bit that Render
    // sets lasts until the next Redraw.
    dirty = 0;
    SDL_LockSurface(s);
    font_set_colors(screen_colors.textcol, screen_colors.bgcol);
    TargetSurface();
    if (Render()) update_rect(s, x, y, w, h);
    SDL_UnlockSurface(s);
}

void Pane::SetPosition(int new_x, int new_y) {
    x = new_x;
    y = new_y;
    dirty |= kDirtyContent;
}

void Pane::SetSize(int new_w, int new_h) {
    w = new_w;
    h = new_h;
    dirty |= kDirtyContent | kDirtyFrame;
}

void Pane::DrawFrame(bool bevel) {
    if (!w || !h) return;
    if (bevel) draw_bevel(*surface, x, y, w, h);
    fill_rect(*surface, x, y, w, h, rgb565(settings.colors[kBgCol]));
    dirty |= kDirtyContent;
}

int Pane::Render() {
    return 1;
}

int Pane::GetWidth() {
    return w;
}

int Pane::GetHeight() {
    return h;
}
