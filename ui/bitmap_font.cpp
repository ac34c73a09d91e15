#include "ui/bitmap_font.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/plugin_helpers.h"
#include "ui/device.h"
#include "ui/draw.h"

namespace {

using BlitGlyph = void (*)(int x, int y, const uint8_t* source, int width, int height, int stride, bool opaque);
using FillCell = void (*)(int x, int y, int width, int height, int index);

uint16_t* target_pixels = nullptr;
int target_pitch = 0;
int target_height = 0;
int target_width = 0;
uint16_t glyph_palette[256];
// The colours glyph_palette was last made from; false after font_set_palette.
bool palette_made = false;
int palette_fg = 0, palette_bg = 0;
BitmapFont* builtin_font = nullptr;

// The logical rectangle that lands inside the target in each rotation.
struct Clip {
    int x0, y0, x1, y1;
};

// Rotations 1 and 2 count from the right end of the pitch, so padding moves the lower bound. With
// pitch 512, width 480 and height 272, rotation 1 gives y from 32 to 511: y = 32 lands in column
// 479 and y = 511 in column 0.
Clip logical_clip(int rotation) {
    const int p = target_pitch, w = target_width, h = target_height;
    switch (rotation) {
        case 1: return {0, p - w, h, p};
        case 2: return {p - w, 0, p, h};
        case 3: return {0, 0, h, w};
        default: return {0, 0, w, h};
    }
}

// Cuts the rectangle to the target; false when nothing is left. dx and dy
// say how far its top-left corner moved.
bool clip_rect(int rotation, int& x, int& y, int& width, int& height, int& dx, int& dy) {
    if (!target_pixels) return false;
    const Clip c = logical_clip(rotation);
    const int x0 = x > c.x0 ? x : c.x0, y0 = y > c.y0 ? y : c.y0;
    const int x1 = x + width < c.x1 ? x + width : c.x1;
    const int y1 = y + height < c.y1 ? y + height : c.y1;
    if (x0 >= x1 || y0 >= y1) return false;
    // Both shifts are zero or positive, and the blitter skips that much of its source. In rotation
    // 0, x = -3 with width 5 becomes x = 0, width 2 and dx = 3.
    dx = x0 - x;
    dy = y0 - y;
    x = x0;
    y = y0;
    width = x1 - x0;
    height = y1 - y0;
    return true;
}

// Where logical pixel (x, y) lands, and the step to the next pixel to its right.
template <int R>
inline uint16_t* physical(int x, int y) {
    // No bounds check here: the coordinates must already have passed clip_rect for the same
    // rotation. With R = 1 and pitch 512, (10, 20) is row 10, column 491.
    const int p = target_pitch, h = target_height;
    if (R == 0) return target_pixels + y * p + x;
    if (R == 1) return target_pixels + x * p + (p - 1 - y);
    if (R == 2) return target_pixels + (h - 1 - y) * p + (p - 1 - x);
    return target_pixels + (h - 1 - x) * p + y;
}

// Must equal physical(x + 1, y) minus physical(x, y) for the same R, since the loops compute an
// address once per row and then only add this step.
template <int R>
inline int step_right() {
    if (R == 0) return 1;
    if (R == 1) return target_pitch;
    if (R == 2) return -1;
    return -target_pitch;
}

// Rows of one glyph lie a whole strip stride apart, because all glyphs share the strip. Clipped
// rows and columns are skipped in the source first. Unless opaque is set, intensity 0 leaves the
// target pixel as it was.
template <int R>
void blit_glyph(int x, int y, const uint8_t* source, int width, int height, int stride, bool opaque) {
    int dx, dy;
    if (!clip_rect(R, x, y, width, height, dx, dy)) return;
    source += dy * stride + dx;
    const int step = step_right<R>();
    for (int j = 0; j < height; ++j, source += stride) {
        uint16_t* out = physical<R>(x, y + j);
        for (int i = 0; i < width; ++i, out += step) {
            const uint8_t v = source[i];
            if (opaque || v) *out = glyph_palette[v];
        }
    }
}

template <int R>
void fill_cell(int x, int y, int width, int height, int index) {
    int dx, dy;
    if (!clip_rect(R, x, y, width, height, dx, dy)) return;
    const uint16_t colour = glyph_palette[index & 255];
    const int step = step_right<R>();
    for (int j = 0; j < height; ++j) {
        uint16_t* out = physical<R>(x, y + j);
        for (int i = 0; i < width; ++i, out += step) *out = colour;
    }
}

// Indexed by rotation, so the order of both tables must follow the template arguments. Fixing the
// rotation at compile time keeps that choice out of the pixel loops.
const BlitGlyph blitters[4] = {blit_glyph<0>, blit_glyph<1>, blit_glyph<2>, blit_glyph<3>};
const FillCell fillers[4] = {fill_cell<0>, fill_cell<1>, fill_cell<2>, fill_cell<3>};
// The active pair; font_set_target switches both together so that glyphs and spaces land in the
// same orientation.
BlitGlyph blit = blitters[0];
FillCell fill = fillers[0];

// Reads little-endian values from a font file, failing past its end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The one bounds check: U16, I32 and At read directly, so ask here first. Subtracting from the
    // size instead of adding pos and count avoids wraparound with huge values.
    bool Has(size_t pos, size_t count) const { return pos <= size_ && count <= size_ - pos; }
    uint16_t U16(size_t pos) const { return static_cast<uint16_t>(data_[pos] | data_[pos + 1] << 8); }
    int32_t I32(size_t pos) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | data_[pos + i];
        return static_cast<int32_t>(v);
    }
    const uint8_t* At(size_t pos) const { return data_ + pos; }

private:
    const uint8_t* data_;
    size_t size_;
};

// Draws one character, or only measures it, and returns the advance. The presence of an offsets
// table, not the proportional flag, selects the variable-width branch.
int draw_glyph(const BitmapFont* font, int flags, int c, int x, int y) {
    // Clearing the flag ends the recursion after one level. The second pass is transparent so that
    // its background does not erase ink from the first, and the advance grows by the one pixel of
    // shift.
    if (flags & kFontBold) {
        flags &= ~kFontBold;
        draw_glyph(font, flags, c, x, y);
        const int advance = draw_glyph(font, flags | kFontTransparent, c, x + 1, y);
        return static_cast<uint8_t>(advance + 1);
    }
    const bool opaque = !(flags & kFontTransparent);
    // A negative y means measuring, so a glyph starting above the top edge is skipped entirely
    // rather than clipped.
    const bool draw = y >= 0;
    if (font->offsets) {
        // Integer division drops the remainder: spacing 2 moves the glyph by 0 pixels, spacing 3
        // by 1.
        x += font->spacing / 3;
        int width;
        if (c == ' ') {
            width = font->char_width;
            if (draw && opaque) fill(x, y, width, font->char_height, 0);
        } else {
            const int g = font_glyph_index(font, c);
            const int start = font->offsets[g];
            // A font with ranges has no end offset for its last glyph: it
            // runs to the end of the strip.
            const int end = g + 1 < font->offset_count ? font->offsets[g + 1] : font->stride;
            width = end - start;
            if (draw) blit(x, y, font->bitmap + start, width, font->char_height, font->stride, opaque);
        }
        // A glyph from column 40 to 46 with spacing 1 advances 7. A sum of zero or less, possible
        // with negative spacing or descending offsets, becomes 1 so that the text still moves on.
        const int advance = width + font->spacing;
        return advance > 0 ? static_cast<uint8_t>(advance) : 1;
    }
    const int width = font->char_width;
    if (draw) {
        if (c == ' ') {
            if (opaque) fill(x, y, width, font->char_height, 0);
        } else {
            const int g = font_glyph_index(font, c);
            blit(x, y, font->bitmap + width * g, width, font->char_height, font->stride, opaque);
        }
    }
    return width ? width : 1;
}

}  // namespace

// Ranges number their glyphs consecutively: with 32..64 and 97..122, character 99 has 33 glyphs
// before its range and becomes 35. The first matching range wins. Glyph 0 also serves uncovered
// characters, so the result does not tell the two cases apart.
int font_glyph_index(const BitmapFont* font, int c) {
    if (font->ranges) {
        int before = 0;
        for (const int32_t* r = font->ranges; r[0] >= 0; r += 2) {
            if (c >= r[0] && c <= r[1]) return before + (c - r[0]);
            before += r[1] - r[0] + 1;
        }
        return 0;
    }
    if (c >= font->first_char && c < font->last_char) return c - font->first_char;
    return 0;
}

BitmapFont* font_create(const uint8_t* data, size_t size, const char* name) {
    const Reader in(data, size);
    if (!data || !in.Has(0, 8)) return nullptr;
    // Zeroed so that the table pointers stay null unless filled below; draw_glyph and
    // font_glyph_index branch on them.
    BitmapFont header{};
    header.flags = data[0];
    header.spacing = static_cast<int8_t>(data[1]);
    header.first_char = data[2];
    header.last_char = data[3];
    header.char_width = data[4];
    header.char_height = data[5];
    header.stride = in.U16(6);

    size_t pos = 8;
    if (header.flags & kFontExtraBlock) {
        if (!in.Has(pos, 2)) return nullptr;
        // The block's length depends on the 16-bit count at byte 8: a count of 10 puts the strip
        // at byte 32. A count that points past the file is caught by the strip check.
        pos = 12 + 2 * static_cast<size_t>(in.U16(8));
    }
    const size_t strip_size = static_cast<size_t>(header.char_height) * header.stride;
    if (!in.Has(pos, strip_size)) return nullptr;
    const size_t strip_pos = pos;
    // An odd-sized strip is followed by one padding byte. This may step one past the end of the
    // data, which Has accepts as a position only when nothing more is needed there or rejects
    // outright.
    pos += strip_size + (strip_size & 1);

    std::vector<int32_t> ranges;
    int glyphs = header.last_char - header.first_char;
    if (header.flags & kFontRanges) {
        glyphs = 0;
        for (;;) {
            if (!in.Has(pos, 8)) return nullptr;
            const int32_t first = in.I32(pos), last = in.I32(pos + 4);
            pos += 8;
            if (first < 0) break;
            // Characters are bytes, hence the limit of 255. The glyph cap bounds the table even
            // when a file repeats ranges endlessly, as one range adds at most 256.
            if (last < first || last > 255 || glyphs > 65535) return nullptr;
            ranges.push_back(first);
            ranges.push_back(last);
            glyphs += last - first + 1;
        }
        ranges.push_back(-1);
        ranges.push_back(-1);
    }
    if (glyphs < 0) return nullptr;

    int offset_count = 0;
    if (header.flags & kFontProportional) {
        // Without ranges there is one extra entry marking where the last glyph ends: 95 glyphs
        // need 96 offsets.
        offset_count = (header.flags & kFontRanges) ? glyphs : glyphs + 1;
        if (offset_count < 1 || !in.Has(pos, 2 * static_cast<size_t>(offset_count))) return nullptr;
        for (int i = 0; i < offset_count; ++i) {
            // An offset equal to the stride is valid as an end position. Ascending order is not
            // required here; a glyph whose end precedes its start gets a negative width, which
            // clip_rect rejects.
            if (in.U16(pos + 2 * i) > header.stride) return nullptr;
        }
    } else {
        // Every glyph, and glyph 0 for characters outside the font, must lie in the strip.
        const int cells = glyphs > 0 ? glyphs : 1;
        if (static_cast<long>(cells) * header.char_width > header.stride) return nullptr;
    }

    // One allocation: the record, its tables, the strip and the name.
    const size_t name_size = strlen(name ? name : "") + 1;
    const size_t ranges_bytes = ranges.size() * sizeof(int32_t);
    const size_t offsets_bytes = static_cast<size_t>(offset_count) * sizeof(uint16_t);
    // The order matters for alignment: the record, then the 32-bit ranges, the 16-bit offsets, and
    // last the bytes that can start anywhere. A single block also lets font_free release
    // everything with one call.
    uint8_t* block = static_cast<uint8_t*>(
        malloc(sizeof(BitmapFont) + ranges_bytes + offsets_bytes + strip_size + name_size));
    if (!block) return nullptr;
    BitmapFont* font = reinterpret_cast<BitmapFont*>(block);
    *font = header;
    uint8_t* cursor = block + sizeof(BitmapFont);
    if (!ranges.empty()) {
        memcpy(cursor, ranges.data(), ranges_bytes);
        font->ranges = reinterpret_cast<const int32_t*>(cursor);
        cursor += ranges_bytes;
    }
    if (offset_count) {
        uint16_t* offsets = reinterpret_cast<uint16_t*>(cursor);
        // Decoded one by one, so neither the host's byte order nor an odd position in the file
        // matters.
        for (int i = 0; i < offset_count; ++i) offsets[i] = in.U16(pos + 2 * i);
        font->offsets = offsets;
        cursor += offsets_bytes;
    }
    memcpy(cursor, in.At(strip_pos), strip_size);
    font->bitmap = cursor;
    cursor += strip_size;
    memcpy(cursor, name ? name : "", name_size);
    font->name = reinterpret_cast<const char*>(cursor);
    font->glyph_count = glyphs;
    font->offset_count = offset_count;
    return font;
}

// Measures the file by seeking to its end, then reads until all bytes have arrived, since one
// dev_read may return fewer. A short file yields NULL, and the descriptor is closed in each case.
BitmapFont* font_load(const char* path) {
    const int fd = dev_open(path, 1);
    if (fd < 0) return nullptr;
    BitmapFont* font = nullptr;
    const int size = dev_lseek(fd, 0, 2);
    if (size > 0 && dev_lseek(fd, 0, 0) == 0) {
        std::vector<uint8_t> bytes(size);
        int got = 0;
        while (got < size) {
            const int n = dev_read(fd, bytes.data() + got, size - got);
            if (n <= 0) break;
            got += n;
        }
        if (got == size) {
            font = font_create(bytes.data(), bytes.size(), after_last_slash(path));
        }
    }
    dev_close(fd);
    return font;
}

// The built-in font is kept because font_builtin hands out the same cached pointer again. Passing
// NULL does nothing.
void font_free(BitmapFont* font) {
    if (font != builtin_font) free(font);
}

BitmapFont* font_builtin() {
    if (builtin_font) return builtin_font;
    static const uint8_t rows[] = {
#include "ui/builtin_font_data.inc"
    };
    // The strip has 96 cells for 95 characters; the last cell stays blank. The stride of 480 is
    // stored low byte first, as font_create expects.
    constexpr int kWidth = 5, kHeight = 8, kFirst = 32, kLast = 127, kCells = 96;
    constexpr int kStride = kCells * kWidth;
    // Assembles a font file in memory and sends it through font_create, so the built-in font has
    // the same layout as a loaded one.
    std::vector<uint8_t> file(8 + kStride * kHeight, 0);
    const uint8_t header[8] = {0, 0, kFirst, kLast, kWidth, kHeight, kStride & 0xFF, kStride >> 8};
    memcpy(file.data(), header, sizeof header);
    for (int g = 0; g < kLast - kFirst; ++g) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The source stores glyph after glyph, one byte per row, while the strip stores
                // row after row across all glyphs. Bit 4 is the leftmost pixel, so a row of 0x11
                // sets columns 0 and 4.
                if (rows[g * kHeight + y] & (1 << (kWidth - 1 - x))) file[8 + y * kStride + g * kWidth + x] = 255;
            }
        }
    }
    builtin_font = font_create(file.data(), file.size(), "fixed");
    return builtin_font;
}

int font_draw_char(const BitmapFont* font, int c, int x, int y) {
    return draw_glyph(font, font->flags, c & 255, x, y);
}

int font_char_width(const BitmapFont* font, int c, int x, int y) {
    return font_draw_char(font, c, x, y);
}

// Reading the text as unsigned bytes keeps characters above 127 from turning negative. Each
// advance shifts the next character, and there is no line breaking.
int font_draw_text(const BitmapFont* font, const char* text, int x, int y) {
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        width += font_draw_char(font, *p, x + width, y);
    }
    return width;
}

// A new pitch resets the width to the full pitch before the width argument is tested against it.
// With pitch 512, width 480 is taken, while 0 or 600 leaves 512.
void font_set_target(uint16_t* pixels, int pitch, int height, int rotation, int width) {
    if (pixels) target_pixels = pixels;
    if (pitch) {
        target_pitch = pitch;
        target_width = pitch;
    }
    if (width > 0 && width <= target_pitch) target_width = width;
    if (height) target_height = height;
    if (rotation >= 0 && rotation <= 3) {
        blit = blitters[rotation];
        fill = fillers[rotation];
    }
}

void font_set_colors(int fg, int bg) {
    // Every pane sets its colours on each redraw, mostly the same ones.
    if (palette_made && fg == palette_fg && bg == palette_bg) return;
    palette_made = true;
    palette_fg = fg;
    palette_bg = bg;
    for (int i = 0; i < 256; ++i) {
        int rgb = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
            rgb |= (b + ((i * (f - b)) >> 8)) << shift;
        }
        glyph_palette[i] = rgb565(rgb);
    }
}

int font_set_palette(const int* colours, int index, int count) {
    if (index < 0 || index > 255 || count <= 0) return 0;
    if (count > 256 - index) count = 256 - index;
    palette_made = false;
    for (int i = 0; i < count; ++i) glyph_palette[index + i] = rgb565(colours[i]);
    return count;
}
