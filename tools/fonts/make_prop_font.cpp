// Converts a TrueType font into a proportional font file for the player:
// characters 32..126 rendered anti-aliased by FreeType at a pixel size on a
// strip of a fixed height. The font's own hinting instructions snap stems to
// whole pixels in both directions, which keeps text this small crisp. A glyph
// whose ink would leave the strip (the ascenders of b, d, f, h, k, l and the
// brackets) is rendered again a little flatter, at the same width, until it
// fits. Hinted advances leave uneven gaps at this size, so each glyph is as
// wide as its ink plus one blank column (the space keeps its advance).
//
// usage: make_prop_font <font.ttf> <pixel size> <strip height> <baseline row> <out.font>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 127;  // one past the last character

struct Glyph {
    int width;
    std::vector<uint8_t> pixels;  // height rows of width intensities
    bool fits;                    // no ink fell outside the strip
};

Glyph render(FT_Face face, int c, int height, int baseline) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
        fprintf(stderr, "cannot render character %d\n", c);
        exit(1);
    }
    const FT_GlyphSlot slot = face->glyph;
    Glyph g;
    g.fits = true;
    g.width = static_cast<int>((slot->advance.x + 32) >> 6);
    // Ink left of the origin widens the cell instead of being cut off.
    const int shift = slot->bitmap_left < 0 ? -slot->bitmap_left : 0;
    const int ink_right = slot->bitmap_left + shift + static_cast<int>(slot->bitmap.width);
    if (ink_right > g.width) g.width = ink_right;
    g.width += shift;
    g.pixels.assign(static_cast<size_t>(g.width) * height, 0);
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = baseline - slot->bitmap_top + static_cast<int>(row);
        for (unsigned col = 0; col < bm.width; ++col) {
            const int x = slot->bitmap_left + shift + static_cast<int>(col);
            if (y < 0 || y >= height || x < 0 || x >= g.width) {
                if (bm.buffer[row * bm.pitch + col]) g.fits = false;
                continue;
            }
            const double coverage = bm.buffer[row * bm.pitch + col] / 255.0;
            // A little gamma so thin strokes stay dark on the small screen.
            g.pixels[static_cast<size_t>(y) * g.width + x] =
                static_cast<uint8_t>(std::lround(255.0 * std::pow(coverage, 0.75)));
        }
    }
    return g;
}

bool set_size(FT_Face face, double width, double height) {
    return !FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(width * 64), static_cast<FT_F26Dot6>(height * 64), 72, 72);
}

bool column_has_ink(const Glyph& g, int x, int height) {
    for (int y = 0; y < height; ++y) {
        if (g.pixels[static_cast<size_t>(y) * g.width + x]) return true;
    }
    return false;
}

// Keeps the columns from the first to the last with ink, then one blank one.
void cut_to_ink(Glyph& g, int height) {
    int left = 0, right = g.width - 1;
    while (left <= right && !column_has_ink(g, left, height)) ++left;
    while (right >= left && !column_has_ink(g, right, height)) --right;
    if (left > right) return;
    const int width = right - left + 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = left; x <= right; ++x) {
            pixels[static_cast<size_t>(y) * width + x - left] = g.pixels[static_cast<size_t>(y) * g.width + x];
        }
    }
    g.width = width;
    g.pixels.swap(pixels);
}

// The glyph at the pixel size, or flattened in quarter pixels until it fits.
Glyph render_fitting(FT_Face face, int c, double size, int height, int baseline) {
    Glyph g = render(face, c, height, baseline);
    for (double flat = size - 0.25; !g.fits && flat >= size / 2; flat -= 0.25) {
        set_size(face, size, flat);
        g = render(face, c, height, baseline);
    }
    set_size(face, size, size);
    return g;
}

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 255));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s <font.ttf> <pixel size> <strip height> <baseline row> <out.font>\n", argv[0]);
        return 2;
    }
    const double size = atof(argv[2]);
    const int height = atoi(argv[3]), baseline = atoi(argv[4]);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        fprintf(stderr, "cannot start FreeType\n");
        return 1;
    }
    // The classic interpreter follows the font's hints horizontally as well.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
    if (FT_New_Face(library, argv[1], 0, &face) || !set_size(face, size, size)) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<Glyph> glyphs;
    for (int c = kFirst; c < kLast; ++c) {
        glyphs.push_back(render_fitting(face, c, size, height, baseline));
        cut_to_ink(glyphs.back(), height);
        if (!glyphs.back().fits) fprintf(stderr, "character %d does not fit the strip\n", c);
    }

    std::vector<int> offsets;
    int stride = 0;
    for (const Glyph& g : glyphs) {
        offsets.push_back(stride);
        stride += g.width;
    }
    offsets.push_back(stride);
    std::vector<uint8_t> out = {0x01, 0, kFirst, kLast, static_cast<uint8_t>(glyphs[0].width),
                                static_cast<uint8_t>(height)};
    put16(out, stride);
    for (int y = 0; y < height; ++y) {
        for (const Glyph& g : glyphs) {
            out.insert(out.end(), g.pixels.begin() + static_cast<long>(y) * g.width,
                       g.pixels.begin() + static_cast<long>(y + 1) * g.width);
        }
    }
    if ((stride * height) & 1) out.push_back(0);
    for (int o : offsets) put16(out, o);

    FILE* f = fopen(argv[5], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f)) {
        fprintf(stderr, "cannot write %s\n", argv[5]);
        return 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
