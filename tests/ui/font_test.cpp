// Bitmap fonts: measuring, drawing in four rotations, proportional spacing,
// bold, transparency, the palette, clipping and damaged font files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ui/bitmap_font.h"
#include "ui/device.h"
#include "ui/draw.h"

namespace {

// Builds font files byte by byte.
struct FontFile {
    // Header first, then whatever the chained calls append; the order of those calls is the file
    // layout.
    std::vector<uint8_t> bytes;
    // Writes the eight-byte header, with the stride low byte first: 480 becomes 224, 1. A negative
    // spacing keeps its two's complement bits, so -3 is stored as 253.
    FontFile(uint8_t flags, int8_t spacing, uint8_t first, uint8_t last, uint8_t width, uint8_t height,
             uint16_t stride) {
        bytes = {flags, static_cast<uint8_t>(spacing), first, last, width, height,
                 static_cast<uint8_t>(stride & 255), static_cast<uint8_t>(stride >> 8)};
    }
    // Appends the low byte first, so 5000 becomes 136, 19; bits above the sixteenth are dropped.
    // Returning the object itself lets calls be chained in file order.
    FontFile& U16(int v) {
        bytes.push_back(static_cast<uint8_t>(v & 255));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 255));
        return *this;
    }
    // Goes through uint32_t so that shifting a negative value is well defined; -1 becomes four
    // bytes of 255, and a pair of them ends a range table.
    FontFile& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 255));
        return *this;
    }
    FontFile& Bytes(std::vector<uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // The result is null when the bytes are refused; otherwise the caller releases it with
    // font_free.
    BitmapFont* Create() const { return font_create(bytes.data(), bytes.size(), "test"); }
};

// A target with a guard border: the drawable part is w x h inside a larger buffer.
struct Canvas {
    // Differs from kBack, so a touched guard word cannot be confused with an untouched drawable
    // pixel.
    static constexpr uint16_t kGuard = 0xDEAD;
    static constexpr uint16_t kBack = 0x1234;
    // Declared before buffer because members are initialised in this order, and at() needs pitch
    // as soon as the constructor body runs.
    int w, h, pitch;
    std::vector<uint16_t> buffer;
    // Reserves four guard rows above and four below: 20 x 10 takes 360 words, and pixel (0, 0) is
    // word 80. The font target is shared state pointing into this buffer, so creating a Canvas
    // redirects later drawing and puts the rotation back to 0.
    Canvas(int w, int h) : w(w), h(h), pitch(w), buffer((w) * (h + 8), kGuard) {
        for (int i = 0; i < w * h; ++i) at(i % w, i / w) = kBack;
        font_set_target(&at(0, 0), pitch, h, 0, w);
    }
    uint16_t& at(int x, int y) { return buffer[(y + 4) * pitch + x]; }
    // Walks the first four rows forwards and the last four backwards in one loop, using the
    // mirrored index.
    bool GuardIntact() const {
        for (int i = 0; i < 4 * pitch; ++i) {
            if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) return false;
        }
        return true;
    }
    // Looks at the drawable part only and needs an exact match of the 16-bit colour.
    int Count(uint16_t colour) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += at(x, y) == colour;
        return n;
    }
};

TEST(BuiltinFont, MeasuresAndCoversItsCharacters) {
    BitmapFont* f = font_builtin();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, font_builtin());
    EXPECT_STREQ(f->name, "fixed");
    EXPECT_EQ(f->char_width, 5);
    EXPECT_EQ(f->char_height, 8);
    EXPECT_EQ(f->stride, 480);
    EXPECT_EQ(font_draw_text(f, "Hello", 0, -1), 25);
    EXPECT_EQ(font_glyph_index(f, 200), 0);
    EXPECT_EQ(font_glyph_index(f, 127), 0);
    EXPECT_EQ(font_glyph_index(f, 'A'), 'A' - 32);

    Canvas c(20, 10);
    font_set_colors(0xFFFFFF, 0x000000);
    EXPECT_EQ(font_draw_char(f, 200, 0, 0), 5);
    EXPECT_EQ(c.Count(0x0000), 40);  // the blank cell of glyph 0
    // Every printable glyph but the space has ink, and its right column is blank.
    for (int ch = 33; ch < 127; ++ch) {
        Canvas g(5, 8);
        font_draw_char(f, ch, 0, 0);
        EXPECT_GT(g.Count(0xFFFF), 0) << static_cast<char>(ch);
        for (int y = 0; y < 8; ++y) EXPECT_EQ(g.at(4, y), 0x0000) << static_cast<char>(ch);
    }
}

TEST(BuiltinFont, BoldAdvancesOneMore) {
    // The same shape as the built-in font but flagged bold. The bitmap is blank because only the
    // advance counts here: 5 + 1 = 6.
    FontFile file(kFontBold, 0, 32, 127, 5, 8, 480);
    file.Bytes(std::vector<uint8_t>(480 * 8, 0));
    BitmapFont* f = file.Create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_draw_char(f, 'A', 0, -1), 6);
    font_free(f);
}

// One glyph 'A' of 2 x 3 with six distinct intensities, drawn through a palette
// that gives each its own colour, so every logical pixel can be found again.
BitmapFont* marker_font() {
    // 'B' is the exclusive end, which leaves one glyph. The strip is stored row by row, so the
    // rows are 1 2, 3 4 and 5 6.
    FontFile file(0, 0, 'A', 'B', 2, 3, 2);
    file.Bytes({1, 2, 3, 4, 5, 6});
    return file.Create();
}

TEST(Glyphs, FourRotationsPlacePixelsAsTheTableSays) {
    BitmapFont* f = marker_font();
    ASSERT_NE(f, nullptr);
    // Indexed by intensity. Entry 0 is not used by the glyph, and the other six stay distinct
    // after packing to 16 bits.
    const int colours[7] = {0, 0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000};
    // Width and height differ, and so do x and y, so mixing up the axes in a rotation would show.
    const int P = 12, H = 9, x = 3, y = 2;
    for (int rotation = 0; rotation < 4; ++rotation) {
        Canvas c(P, H);
        // Null and zeros keep the canvas as the target and change only the rotation. This has to
        // follow the Canvas constructor, which sets rotation 0.
        font_set_target(nullptr, 0, 0, rotation);
        font_set_palette(colours, 0, 7);
        // The advance is measured along the text direction, so it is the glyph width of 2 in each
        // rotation.
        EXPECT_EQ(font_draw_char(f, 'A', x, y), 2);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 2; ++i) {
                int px = 0, py = 0;
                // The top left glyph pixel, logical (3, 2), lands on (3, 2), (9, 3), (8, 6) and
                // (2, 5) for rotations 0 to 3.
                switch (rotation) {
                    case 0: px = x + i; py = y + j; break;
                    case 1: px = P - 1 - (y + j); py = x + i; break;
                    case 2: px = P - 1 - (x + i); py = H - 1 - (y + j); break;
                    case 3: px = y + j; py = H - 1 - (x + i); break;
                }
                EXPECT_EQ(c.at(px, py), rgb565(colours[1 + j * 2 + i])) << "rotation " << rotation;
            }
        }
        // 108 - 6 = 102 pixels must be untouched, so the glyph leaves no stray pixels elsewhere on
        // the canvas.
        EXPECT_EQ(c.Count(Canvas::kBack), P * H - 6);
    }
    // Rotation is shared state that outlives this test, so it goes back to 0.
    font_set_target(nullptr, 0, 0, 0);
    font_free(f);
}

TEST(Glyphs, DrawingIsClippedToTheTargetInEveryRotation) {
    BitmapFont* f = font_builtin();
    font_set_colors(0xFFFFFF, 0x000000);
    for (int rotation = 0; rotation < 4; ++rotation) {
        Canvas c(16, 10);
        font_set_target(nullptr, 0, 0, rotation);
        // The text is 15 pixels wide. In rotation 0, -30 and 40 put it wholly outside, -3 cuts the
        // first glyph, and 12 makes a glyph cross the right edge at 16. Among the y values, 3 cuts
        // the bottom rows, 9 leaves one row and 30 leaves none.
        for (int x : {-30, -3, 0, 7, 12, 15, 40}) {
            for (int y : {0, 3, 8, 9, 30}) font_draw_text(f, "W#@", x, y);
        }
        EXPECT_TRUE(c.GuardIntact()) << "rotation " << rotation;
    }
    font_set_target(nullptr, 0, 0, 0);
}

TEST(Glyphs, TargetArgumentsOfNoneChangeNothing) {
    BitmapFont* f = marker_font();
    Canvas c(6, 6);
    // Rotation 7 is outside 0 to 3 and has to be ignored, just like the null target.
    font_set_target(nullptr, 0, 0, 7);
    // All six intensities map to white, so the check depends on position alone.
    const int colours[7] = {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    font_set_palette(colours, 0, 7);
    font_draw_char(f, 'A', 1, 1);
    // On a 6 x 6 canvas, rotations 1 to 3 would put the 2 x 3 glyph elsewhere and leave (1, 1) as
    // background, so this one pixel tells rotation 0 from the others.
    EXPECT_EQ(c.at(1, 1), 0xFFFF);  // still rotation 0 on the same pixels
    font_free(f);
}

TEST(Palette, RunsFromBackgroundToForeground) {
    FontFile file(0, 0, 'A', 'B', 3, 1, 3);
    file.Bytes({0, 128, 255, 0});
    BitmapFont* f = file.Create();
    ASSERT_NE(f, nullptr);
    Canvas c(3, 1);
    font_set_colors(0xFFFFFF, 0x000000);
    font_draw_char(f, 'A', 0, 0);
    EXPECT_EQ(c.at(0, 0), 0x0000);
    EXPECT_EQ(c.at(1, 0), 0x7BEF);
    EXPECT_EQ(c.at(2, 0), 0xFFFF);
    font_set_colors(0x000000, 0xFFFFFF);
    font_draw_char(f, 'A', 0, 0);
    EXPECT_EQ(c.at(0, 0), 0xFFFF);
    EXPECT_EQ(c.at(2, 0), 0x0000);

    const int colours[10] = {};
    EXPECT_EQ(font_set_palette(colours, 250, 10), 6);
    EXPECT_EQ(font_set_palette(colours, 0, 3), 3);
    // The same colours as before the palette change make the ramp again.
    font_set_colors(0x000000, 0xFFFFFF);
    font_draw_char(f, 'A', 0, 0);
    EXPECT_EQ(c.at(0, 0), 0xFFFF);
    EXPECT_EQ(c.at(1, 0), 0x7BEF);
    font_free(f);
}

TEST(Proportional, SpacingShiftsAndShortensTheAdvance) {
    // Glyphs 'A' (3 wide) and 'B' (1 wide); a space is 4 wide.
    FontFile file(kFontProportional, -3, 'A', 'C', 4, 1, 4);
    // Three offsets for two glyphs: 'A' covers columns 0 to 2, 'B' column 3, and the closing 4
    // ends 'B'.
    file.Bytes({255, 255, 255, 255}).U16(0).U16(3).U16(4);
    BitmapFont* f = file.Create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_draw_char(f, 'A', 0, -1), 1);  // width - 3 is 0: at least 1
    EXPECT_EQ(font_draw_char(f, 'B', 0, -1), 1);
    // The space lies outside 'A' to 'B' and takes the cell width from the header: 4 - 3 = 1.
    EXPECT_EQ(font_draw_char(f, ' ', 0, -1), 1);
    Canvas c(8, 1);
    font_set_colors(0xFFFFFF, 0x000000);
    font_draw_char(f, 'A', 4, 0);  // drawn one pixel to the left: columns 3..5
    // Column 2 must stay background: a shift of -1 matches half of -3 rounded towards zero, while
    // rounding down would give -2 and put ink here.
    EXPECT_EQ(c.at(2, 0), Canvas::kBack);
    EXPECT_EQ(c.at(3, 0), 0xFFFF);
    EXPECT_EQ(c.at(5, 0), 0xFFFF);
    EXPECT_EQ(c.at(6, 0), Canvas::kBack);
    font_free(f);

    FontFile wide(kFontProportional, 2, 'A', 'C', 4, 1, 4);
    wide.Bytes({255, 255, 255, 255}).U16(0).U16(3).U16(4);
    f = wide.Create();
    // Each advance is the width plus 2: A is 3 + 2, B is 1 + 2, the space is 4 + 2.
    EXPECT_EQ(font_draw_text(f, "AB A", 0, -1), 5 + 3 + 6 + 5);
    font_free(f);
}

TEST(Proportional, RangesMapCharactersToGlyphs) {
    // Ranges 'a'..'b' and '0'..'0': glyphs a=0, b=1, 0=2 of widths 1, 2, 3.
    FontFile file(kFontProportional | kFontRanges, 0, 0, 0, 2, 1, 6);
    // Glyph numbers run on through the ranges in file order, so '0' follows 'b' although its code
    // is lower. The pair of -1 values ends the table.
    file.Bytes({1, 2, 3, 4, 5, 6}).I32('a').I32('b').I32('0').I32('0').I32(-1).I32(-1);
    // Only the three start offsets are given; the third glyph ends at the stride: 6 - 3 = 3.
    file.U16(0).U16(1).U16(3);
    BitmapFont* f = file.Create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_glyph_index(f, 'b'), 1);
    EXPECT_EQ(font_glyph_index(f, '0'), 2);
    // A character in no range falls back to glyph 0, which here is the glyph of 'a'.
    EXPECT_EQ(font_glyph_index(f, 'z'), 0);
    EXPECT_EQ(font_draw_char(f, 'a', 0, -1), 1);
    EXPECT_EQ(font_draw_char(f, 'b', 0, -1), 2);
    EXPECT_EQ(font_draw_char(f, '0', 0, -1), 3);  // the last glyph runs to the end of the strip
    font_free(f);
}

TEST(Transparency, LeavesTheBackgroundUnderSpacesAndEmptyPixels) {
    FontFile file(kFontTransparent, 0, 32, 34, 2, 1, 4);
    // Columns 0 and 1 belong to the space; '!' has ink in its first column and an empty second
    // one.
    file.Bytes({0, 0, 255, 0});
    BitmapFont* f = file.Create();
    ASSERT_NE(f, nullptr);
    Canvas c(4, 1);
    font_set_colors(0xFFFFFF, 0x000000);
    font_draw_text(f, " !", 0, 0);
    EXPECT_EQ(c.at(0, 0), Canvas::kBack);
    EXPECT_EQ(c.at(1, 0), Canvas::kBack);
    EXPECT_EQ(c.at(2, 0), 0xFFFF);
    EXPECT_EQ(c.at(3, 0), Canvas::kBack);
    // Flags are read at drawing time, so clearing them makes the same call opaque: the space and
    // the empty column are now painted in the background colour.
    f->flags = 0;
    font_draw_text(f, " !", 0, 0);
    EXPECT_EQ(c.at(0, 0), 0x0000);
    EXPECT_EQ(c.at(3, 0), 0x0000);
    font_free(f);
}

TEST(FontFiles, DamagedFilesAreRejected) {
    // Each case is pushed with only its header; the line after it appends to or trims
    // cases.back(), so the two have to stay together.
    struct Case {
        const char* what;
        FontFile file;
    };
    std::vector<Case> cases;
    cases.push_back({"short header", FontFile(0, 0, 32, 127, 5, 8, 480)});
    // Two of the eight header bytes are missing.
    cases.back().file.bytes.resize(6);
    cases.push_back({"strip cut short", FontFile(0, 0, 32, 127, 5, 8, 480)});
    // One byte short of the 3840 that 480 x 8 needs.
    cases.back().file.Bytes(std::vector<uint8_t>(480 * 8 - 1, 0));
    cases.push_back({"extra block past the end", FontFile(kFontExtraBlock, 0, 32, 34, 1, 1, 2)});
    cases.back().file.U16(5000).Bytes({0, 0, 0, 0, 0, 0});
    // The strip itself is complete at 100 bytes, but 95 glyphs of 5 columns would need 475.
    cases.push_back({"glyphs wider than the strip", FontFile(0, 0, 32, 127, 5, 1, 100)});
    cases.back().file.Bytes(std::vector<uint8_t>(100, 0));
    cases.push_back({"ranges without end", FontFile(kFontRanges, 0, 0, 0, 1, 1, 2)});
    cases.back().file.Bytes({0, 0}).I32('a').I32('b');
    cases.push_back({"range running backwards", FontFile(kFontRanges, 0, 0, 0, 1, 1, 2)});
    cases.back().file.Bytes({0, 0}).I32('b').I32('a').I32(-1).I32(-1);
    // 'A' to 'C' are three glyphs, and only two offsets follow.
    cases.push_back({"offsets cut short", FontFile(kFontProportional, 0, 'A', 'D', 1, 1, 4)});
    cases.back().file.Bytes({0, 0, 0, 0}).U16(0).U16(1);
    cases.push_back({"offset past the strip", FontFile(kFontProportional, 0, 'A', 'B', 1, 1, 4)});
    cases.back().file.Bytes({0, 0, 0, 0}).U16(0).U16(60000);
    // The first character lies after the exclusive end, so the glyph count would be negative.
    cases.push_back({"no glyphs for the offsets", FontFile(kFontProportional, 0, 'B', 'A', 1, 1, 2)});
    cases.back().file.Bytes({0, 0}).U16(0);
    for (const Case& c : cases) EXPECT_EQ(c.file.Create(), nullptr) << c.what;

    // And the sound forms of the same shapes load.
    FontFile extra(kFontExtraBlock, 0, 'A', 'B', 1, 1, 2);
    // With a count of 1 the four 9s are the extra block, and the bitmap starts right after it at
    // 7.
    extra.U16(1).Bytes({9, 9, 9, 9}).Bytes({7, 0});
    BitmapFont* f = extra.Create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bitmap[0], 7);
    font_free(f);
}

TEST(FontFiles, MutatedFilesNeverReadOrDrawOutOfBounds) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/data/theme/dejavu8.font", std::ios::binary);
    const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), {});
    // Stops here if the file could not be read, as the size is used as a divisor below.
    ASSERT_GT(original.size(), 100u);
    // The fixed seed repeats the same random sequence on each run, so a failing trial can be
    // reproduced.
    std::mt19937 random(99);
    std::vector<uint16_t> canvas(64 * 16);
    font_set_colors(0xFFFFFF, 0);
    int accepted = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        std::vector<uint8_t> bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        // Two positions in three fall in the first 16 bytes: the eight-byte header and the eight
        // that follow. The rest can fall anywhere in the file.
        for (int e = 0; e < edits; ++e) {
            // Mostly the header and the tables, where sizes and offsets live.
            const size_t at = random() % 3 ? random() % 16 : random() % bytes.size();
            bytes[at] = static_cast<uint8_t>(random());
        }
        // One trial in four also cuts the file to a random shorter length, possibly zero.
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        BitmapFont* f = font_create(bytes.data(), bytes.size(), "mutant");
        // Refusing a damaged file is a valid outcome; the accepted ones have to survive drawing.
        if (!f) continue;
        ++accepted;
        font_set_target(canvas.data(), 64, 16, static_cast<int>(trial % 4), 64);
        // x runs from -8 to 71 and y from -4 to 19, so glyphs cross all four edges of the 64 x 16
        // target.
        for (int c = 0; c < 256; ++c) font_draw_char(f, c, static_cast<int>(random() % 80) - 8, static_cast<int>(random() % 24) - 4);
        font_free(f);
    }
    font_set_target(nullptr, 0, 0, 0);
    // Without an accepted file the drawing loop would never have run and the test would prove
    // nothing.
    EXPECT_GT(accepted, 0);
}

class FontLoad : public ::testing::Test {
protected:
    // Forwards to the system call for reading only; the requested mode is ignored.
    static int native_open(const char* path, int) { return ::open(path, 0); }
    static int native_read(int h, void* b, int n) { return static_cast<int>(::read(h, b, n)); }
    static int native_close(int h) { return ::close(h); }
    static int native_lseek(int h, int o, int w) { return static_cast<int>(::lseek(h, o, w)); }
    void SetUp() override {
        // Static because the device table is registered by address and has to outlive this
        // function. The two null slots are operations this device does not provide.
        static const DeviceOps ops = {native_open, native_read, nullptr, native_close, native_lseek, nullptr};
        dev_reset_devices();
        dev_init();
        dev_register(&ops, "native", 0);
    }
};

TEST_F(FontLoad, ShippedFixedFontIsTheBuiltInFont) {
    BitmapFont* builtin = font_builtin();
    BitmapFont* file = font_load((std::string(VELMORA_SOURCE_DIR) + "/data/theme/fixed.font").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->char_width, builtin->char_width);
    EXPECT_EQ(file->char_height, builtin->char_height);
    EXPECT_EQ(file->stride, builtin->stride);
    EXPECT_EQ(0, memcmp(file->bitmap, builtin->bitmap, 480 * 8));
    font_free(file);
}

TEST_F(FontLoad, ReadsThemeFontsAndRejectsDamagedOnes) {
    BitmapFont* f = font_load((std::string(VELMORA_SOURCE_DIR) + "/data/theme/dejavu8.font").c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "dejavu8.font");
    EXPECT_TRUE(f->flags & kFontProportional);
    EXPECT_EQ(f->char_height, 8);
    // Four narrow letters must be shorter than four wide ones; in a fixed-width font both would be
    // equal.
    EXPECT_LT(font_draw_text(f, "iiii", 0, -1), font_draw_text(f, "MMMM", 0, -1));
    // Letters sit one blank column apart: each glyph is its ink, then one blank column.
    auto column_has_ink = [f](int column) {
        for (int y = 0; y < f->char_height; ++y) {
            if (f->bitmap[y * f->stride + column]) return true;
        }
        return false;
    };
    for (int c = '!'; c <= '~'; ++c) {
        const int g = font_glyph_index(f, c);
        // offsets[g + 1] is the start of the next glyph, or the closing offset for the last one,
        // so the glyph occupies start to end - 1.
        const int start = f->offsets[g], end = f->offsets[g + 1];
        // One ink column and one blank column are the minimum; a narrower glyph would make end - 2
        // fall before start.
        ASSERT_GE(end - start, 2) << static_cast<char>(c);
        EXPECT_TRUE(column_has_ink(start)) << static_cast<char>(c);
        EXPECT_TRUE(column_has_ink(end - 2)) << static_cast<char>(c);
        EXPECT_FALSE(column_has_ink(end - 1)) << static_cast<char>(c);
    }
    font_free(f);

    EXPECT_EQ(font_load("/nonexistent/x.font"), nullptr);
    const std::string damaged = std::string(VELMORA_BUILD_DIR) + "/tests/ui/damaged.font";
    {
        FontFile file(0, 0, 32, 127, 5, 8, 480);
        file.Bytes(std::vector<uint8_t>(100, 0));
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before font_load opens it.
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                        static_cast<std::streamsize>(file.bytes.size()));
    }
    EXPECT_EQ(font_load(damaged.c_str()), nullptr);
    // Every descriptor was given back.
    EXPECT_EQ(dev_open(nullptr, 0), 0);
}

}  // namespace
