// Converts a TrueType font into a proportional font file for the player:
// characters 32..126 rendered anti-aliased by FreeType at a pixel size, each
// glyph as wide as its advance, on a strip of a fixed height.
//
// usage: make_prop_font <font.ttf> <pixel size> <strip height> <baseline row> <out.font>
#include <ft2build.h>
#include FT_FREETYPE_H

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
};

Glyph render(FT_Face face, int c, int height, int baseline) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
        fprintf(stderr, "cannot render character %d\n", c);
        exit(1);
    }
    const FT_GlyphSlot slot = face->glyph;
    Glyph g;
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
        if (y < 0 || y >= height) continue;
        for (unsigned col = 0; col < bm.width; ++col) {
            const int x = slot->bitmap_left + shift + static_cast<int>(col);
            if (x < 0 || x >= g.width) continue;
            const double coverage = bm.buffer[row * bm.pitch + col] / 255.0;
            // A little gamma so thin strokes stay dark on the small screen.
            g.pixels[static_cast<size_t>(y) * g.width + x] =
                static_cast<uint8_t>(std::lround(255.0 * std::pow(coverage, 0.75)));
        }
    }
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
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72)) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<Glyph> glyphs;
    for (int c = kFirst; c < kLast; ++c) glyphs.push_back(render(face, c, height, baseline));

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
