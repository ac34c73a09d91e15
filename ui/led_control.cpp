#include "ui/led_control.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "ui/bmp_check.h"
#include "ui/draw.h"

namespace {

constexpr int kBlankWidth = 104;
constexpr int kBlankHeight = 56;

// 3 x 5 dot matrices of the digits, top row first, bit 2 the left column.
constexpr uint8_t kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {1, 1, 1, 1, 1}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 1},
};

struct BarLed {
    int id, cells;
};
// The id of a bar is also its first cell: the volume bar starts at cell 2 and its 10 cells run to
// 11, just below kLedHold.
constexpr BarLed kBars[] = {{kLedVolume, 10},    {kLedLeftLevel, 12}, {kLedRightLevel, 12},
                            {kLedClock, 20},     {182, 20},           {187, 20},
                            {192, 20},           {kLedBusy, 6},       {kLedBattery, 12}};
constexpr int kSingles[] = {1, kLedHold, kLedPlaying, 14, 15, kLedRepeat, kLedShuffle};

// Pixel values are cell numbers, so only an 8-bit picture can say them; the
// surface must hold one byte per pixel in rows of at least its width.
bool usable_cells(const SDL_Surface* bitmap) {
    return bitmap->format->BitsPerPixel == 8 && bitmap->format->BytesPerPixel == 1 && bitmap->pixels &&
           bitmap->w > 0 && bitmap->h > 0 && bitmap->pitch >= bitmap->w;
}

// The LED bitmap at path, or the built-in blank panel when there is none or
// it cannot be used.
SDL_Surface* load_bitmap(const char* path) {
    SDL_Surface* bitmap = nullptr;
    std::string why;
    if (path && *path) {
        if (!bmp_file_valid(path, &why)) {
            fprintf(stderr, "LedControl::LedControl - Bad LED bitmap %s (%s), using the built-in panel\n", path,
                    why.c_str());
        } else if ((bitmap = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1)) && !usable_cells(bitmap)) {
            fprintf(stderr, "LedControl::LedControl - LED bitmap %s is not 8-bit, using the built-in panel\n",
                    path);
            SDL_FreeSurface(bitmap);
            bitmap = nullptr;
        }
    }
    if (!bitmap) bitmap = SDL_CreateRGBSurface(0, kBlankWidth, kBlankHeight, 8, 0, 0, 0, 0);
    return bitmap;
}

}  // namespace

// The base starts with size 0 because the size is known only after the bitmap is loaded. If no
// surface could be made, the size stays 0 and Redraw returns before drawing.
LedControl::LedControl(const char* path, int x, int y, Screen* screen) : Pane(x, y, 0, 0, screen) {
    unlit_color = rgb565(settings.colors[kLcd1Col]);
    lit_color = rgb565(settings.colors[kLcd2Col]);
    cell_colors[0] = rgb565(settings.colors[kLcd0Col]);
    for (int i = 1; i < 256; ++i) cell_colors[i] = unlit_color;
    cell_colors[1] = cell_colors[14] = cell_colors[15] = lit_color;
    bitmap = load_bitmap(path);
    dirty |= kDirtyContent | kDirtyFrame;
    w = bitmap ? bitmap->w : 0;
    h = bitmap ? bitmap->h : 0;
}

LedControl::~LedControl() {
    if (bitmap) SDL_FreeSurface(bitmap);
}

int LedControl::Render() {
    SDL_Surface* s = *surface;
    if (!bitmap || !s) return 1;
    // Only the part of the bitmap that lies on the screen is drawn, also
    // when the pane was sized larger than its bitmap.
    const int width = w < bitmap->w ? w : bitmap->w, height = h < bitmap->h ? h : bitmap->h;
    // At x = -5 the first five bitmap columns are skipped. On a 320-pixel surface a 104-pixel
    // panel at x = 300 stops after column 19.
    const int x0 = x < 0 ? -x : 0, y0 = y < 0 ? -y : 0;
    const int x1 = x + width > s->w ? s->w - x : width, y1 = y + height > s->h ? s->h - y : height;
    // The stride counts 16-bit pixels because out is a uint16_t pointer, while the bitmap's pitch
    // below counts bytes.
    const int stride = surface_stride(s);
    SDL_LockSurface(bitmap);
    for (int row = y0; row < y1; ++row) {
        const uint8_t* in = static_cast<const uint8_t*>(bitmap->pixels) + row * bitmap->pitch;
        uint16_t* out = static_cast<uint16_t*>(s->pixels) + (y + row) * stride;
        for (int col = x0; col < x1; ++col) out[x + col] = cell_colors[in[col]];
    }
    SDL_UnlockSurface(bitmap);
    return 1;
}

void LedControl::SetCell(int cell, bool lit) {
    if (cell < 1 || cell > 255) return;
    const uint16_t color = lit ? lit_color : unlit_color;
    // Only a change is drawn again.
    if (cell_colors[cell] != color) dirty |= kDirtyContent;
    cell_colors[cell] = color;
}

void LedControl::SetBar(int first, int cells, int value) {
    // A value of 0 or less darkens the whole bar, and one above the cell count lights all of it.
    for (int i = 0; i < cells; ++i) SetCell(first + i, i < value);
}

void LedControl::SetDigits(int first, int value, int digits) {
    // Goes from the last group to the first because value % 10 yields the lowest digit first. With
    // three digits 75 appears as 075, and higher digits that do not fit are dropped.
    for (int group = digits - 1; group >= 0; --group) {
        const int cell = first + 15 * group;
        for (int dot = 0; dot < 15; ++dot) {
            // Dots count row by row: dot 4 is row 1, middle column, so bit 1 is tested. For digit
            // 0 that row is 5, so the dot stays dark.
            const bool lit = value >= 0 && (kDigitRows[value % 10][dot / 3] >> (2 - dot % 3)) & 1;
            SetCell(cell + dot, lit);
        }
        if (value >= 0) value /= 10;
    }
}

void LedControl::Set(int id, int value) {
    for (const BarLed& bar : kBars) {
        if (bar.id == id) {
            SetBar(id, bar.cells, value);
            return;
        }
    }
    for (int single : kSingles) {
        if (single == id) {
            SetCell(id, value != 0);
            return;
        }
    }
    switch (id) {
        case kLedTime:
            if (value < 0) {
                SetDigits(18, -1, 3);
                SetDigits(63, -1, 2);
            } else {
                SetDigits(18, value / 60, 3);
                SetDigits(63, value % 60, 2);
            }
            break;
        case kLedSubtune:
        case kLedSubtunes:
            SetDigits(id, value, 2);
            break;
        default:
            break;
    }
}
