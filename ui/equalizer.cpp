/*
 * Turns blocks of samples into falling bars, one for each frequency band. Feed raises the band
 * levels to new peaks and renews activity; Render draws the bars, lowers levels and activity by
 * kFall, and does nothing once activity has run out. Both depend on the band table and colours
 * that the constructor prepares.
 */
#include "ui/equalizer.h"

#include <SDL.h>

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

void Equalizer::SetSize(int new_w, int new_h) {
    Pane::SetSize(new_w, new_h);
    MakeColors();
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
    compute_spectrum(samples, spectrum, n);
    // Starts at the cap used for new levels and falls at the same rate: with h 60, eleven calls of
    // Render draw before the pane goes idle.
    activity = h + 1;
    dirty = kDirtyContent;
    for (int i = 0; i < kBands; ++i) {
        int sum = 0;
        for (int k = band_start[i]; k < band_start[i + 1]; ++k) sum += spectrum[k];
        int v = sum / 16;
        if (v > h + 1) v = h + 1;
        // Feed only raises a level; the way down is left to Render, so short peaks stay visible
        // for a while.
        if (levels[i] < v) levels[i] = static_cast<int16_t>(v);
    }
}

void Equalizer::Clear() {
    for (int16_t& v : spectrum) v = 0;
    for (int16_t& v : levels) v = 0;
    fill_rect(*surface, x, y, w, h, 0);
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
    const uint16_t background = rgb565(settings.colors[kEqBgCol]);
    for (int r = 0; r < he; r += 2) fill_rect(s, x, y + r, w & ~1, 1, background);
    for (int i = 0; i < kBands; ++i) {
        const int old = levels[i];
        levels[i] = static_cast<int16_t>(old - kFall < 0 ? 0 : old - kFall);
        // Rows above the pane (a level left from a taller pane) are not drawn.
        int k = 0;
        // Climbs from the bottom over even rows: he 60 and a level of 10 light rows 58, 56, 54 and
        // 52. Rows beyond the last colour repeat it.
        for (int r = he - 2; r > he - old && r >= 0; r -= 2, ++k) {
            const int entry = 2 * k < color_count ? 2 * k : color_count - 1;
            const uint16_t colour = static_cast<uint16_t>(bar_colors[entry]);
            fill_rect(s, x + i * band_width, y + r, band_width - 1, 1, colour);
        }
    }
    return 1;
}
