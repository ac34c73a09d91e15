#include "ui/equalizer.h"

#include <SDL.h>

#include <algorithm>

#include "ui/draw.h"
#include "ui/spectrum.h"

namespace {

constexpr int kFall = 6;

// Band edges rise geometrically from 528.2 Hz; index 0 counts as 500 Hz and
// every two indices as 44100 / 2048 Hz. Built in single precision.
void make_band_table(int* band_start) {
    float edge = 528.2039f;
    float f = 500.0f;
    int k = 0;
    for (int i = 0; i <= 26; ++i) {
        band_start[i] = k;
        // The edges lie more than one step apart, so no band is empty: the first covers indices 0
        // to 3, the second 4 and 5.
        while (f < edge) {
            f = f + 21.533203125f;
            k += 2;
        }
        edge = edge * 1.0564078f;
    }
    band_start[27] = k;
}

}  // namespace

Equalizer::Equalizer(int x, int y, int w, int h, Screen* screen) : Pane(x, y, w, h, screen) {
    settings.colors[kBgCol] = settings.colors[kEqBgCol];
    band_width = w / kBands;
    make_band_table(band_start);
    MakeColors();
    dirty = kDirtyContent;
}

void Equalizer::SetPosition(int new_x, int new_y) {
    Pane::SetPosition(new_x, new_y);
    shown_ = false;
}

void Equalizer::SetSize(int new_w, int new_h) {
    Pane::SetSize(new_w, new_h);
    MakeColors();
    shown_ = false;
}

void Equalizer::DrawFrame(bool bevel) {
    Pane::DrawFrame(bevel);
    shown_ = false;
}

void Equalizer::MakeColors() {
    int a = h / 2;
    // Keeps the two halves within the 64 entries of ramp; a height of 50 gives 2 * 25 colours,
    // bottom first.
    if (a > 32) a = 32;
    if (a < 0) a = 0;
    uint16_t ramp[64];
    make_color_ramp(settings.colors[kEq0Col], settings.colors[kEq1Col], a, ramp);
    make_color_ramp(settings.colors[kEq1Col], settings.colors[kEq2Col], a, ramp + a);
    color_count = 2 * a;
    for (int i = 0; i < color_count; ++i) bar_colors[i] = static_cast<uint32_t>(ramp[i]) * 0x10001u;
    // A pane too low for a ramp still shows its bars in the bottom colour.
    if (color_count == 0) {
        bar_colors[0] = static_cast<uint32_t>(rgb565(settings.colors[kEq0Col])) * 0x10001u;
        color_count = 1;
    }
}

void Equalizer::Feed(int16_t* samples, int n) {
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    // A paused song is peeked at unchanged on every pass.
    if (count != fed_.size() || !std::equal(fed_.begin(), fed_.end(), samples)) {
        fed_.assign(samples, samples + count);
        if (compute_spectrum(samples, spectrum, n, band_start[kBands]) == 0) ++transforms;
    }
    activity = h + 1;
    dirty = kDirtyContent;
    for (int i = 0; i < kBands; ++i) {
        int sum = 0;
        for (int k = band_start[i]; k < band_start[i + 1]; ++k) sum += spectrum[k];
        int v = sum / 16;
        if (v > h + 1) v = h + 1;
        if (levels[i] < v) levels[i] = static_cast<int16_t>(v);
    }
}

void Equalizer::Clear() {
    for (int16_t& v : spectrum) v = 0;
    for (int16_t& v : levels) v = 0;
    fed_.clear();
    fill_rect(*surface, x, y, w, h, 0);
    shown_ = false;
    Render();
    Redraw();
}

int Equalizer::Render() {
    if (activity <= 0) return 0;
    activity -= kFall;
    dirty = kDirtyContent;
    SDL_Surface* s = *surface;
    if (!s) return 1;
    const int he = h & ~1;
    int rows[kBands];
    bool changed = !shown_;
    for (int i = 0; i < kBands; ++i) {
        const int old = levels[i];
        levels[i] = static_cast<int16_t>(old - kFall < 0 ? 0 : old - kFall);
        // A bar of level v covers every second row below he - v; rows above
        // the pane (a level left from a taller pane) are not drawn.
        rows[i] = old > 2 ? std::min((old - 1) / 2, he / 2) : 0;
        changed = changed || rows[i] != shown_rows_[i];
    }
    if (!changed) return 0;
    const uint16_t background = rgb565(settings.colors[kEqBgCol]);
    for (int r = 0; r < he; r += 2) fill_rect(s, x, y + r, w & ~1, 1, background);
    for (int i = 0; i < kBands; ++i) {
        for (int k = 0; k < rows[i]; ++k) {
            const int entry = 2 * k < color_count ? 2 * k : color_count - 1;
            const uint16_t colour = static_cast<uint16_t>(bar_colors[entry]);
            fill_rect(s, x + i * band_width, y + he - 2 - 2 * k, band_width - 1, 1, colour);
        }
        shown_rows_[i] = rows[i];
    }
    shown_ = true;
    return 1;
}
