// LedControl: which cells each (id, value) lights, drawn from a generated
// bitmap whose pixel i has value i; the shipped panel bitmap.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "theme_defaults.h"
#include "ui/bmp_check.h"
#include "ui/draw.h"
#include "ui/led_control.h"
#include "ui/screen.h"

namespace {

// Cell numbers of a digit's lit dots, from the 3 x 5 patterns.
std::set<int> digit_cells(int first, int digit) {
    // Three dots per row, five rows, read from the top left.
    static const char* const patterns[10] = {
        "####.##.##.####", "..#..#..#..#..#", "###..#####..###", "###..####..####", "#.##.####..#..#",
        "####..###..####", "####..####.####", "###..#..#..#..#", "####.#####.####", "####.####..#..#"};
    std::set<int> cells;
    // Dots are numbered row by row: digit 1 with first = 18 lights 20, 23, 26, 29 and 32, the
    // right column.
    for (int dot = 0; dot < 15; ++dot) {
        if (patterns[digit][dot] == '#') cells.insert(first + dot);
    }
    return cells;
}

// count is a length, not an end: range(2, 3) is 2, 3, 4.
std::set<int> range(int first, int count) {
    std::set<int> cells;
    for (int i = 0; i < count; ++i) cells.insert(first + i);
    return cells;
}

// A union, so a cell named in two parts counts once.
std::set<int> join(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

class Leds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 16 x 16 pixels, pixel i of value i.
        SDL_Surface* s = SDL_CreateRGBSurface(0, 16, 16, 8, 0, 0, 0, 0);
        // Rows are addressed through pitch, in bytes, because SDL may pad them.
        for (int i = 0; i < 256; ++i) static_cast<uint8_t*>(s->pixels)[(i / 16) * s->pitch + i % 16] = static_cast<uint8_t>(i);
        // Per process: CTest runs each case in a process of its own, side by side.
        path_ = std::string(VELMORA_BUILD_DIR) + "/tests/ui/cells-" + std::to_string(getpid()) + ".bmp";
        // The later tests load this file, so the suite stops if it cannot be written.
        ASSERT_EQ(SDL_SaveBMP(s, path_.c_str()), 0);
        SDL_FreeSurface(s);
    }
    static void TearDownTestSuite() { remove(path_.c_str()); }
    void SetUp() override {
        screen_.ApplySettings(default_theme());
        // The masks describe the same 5-6-5 layout that rgb565 produces, so pixels can be compared
        // with it directly.
        screen_.surface = SDL_CreateRGBSurface(0, 40, 30, 16, 0xF800, 0x07E0, 0x001F, 0);
    }
    void TearDown() override { SDL_FreeSurface(screen_.surface); }

    // The cells shown in the lit colour after drawing the panel.
    std::set<int> Lit(LedControl& leds) {
        leds.Render();
        std::set<int> lit;
        const uint16_t lit_colour = rgb565(screen_.settings.colors[kLcd2Col]);
        // Starts at 1 because cell 0 is the panel background.
        for (int i = 1; i < 256; ++i) {
            // Undoes the 16 x 16 layout: cell 18 is column 2 of row 1, so for a panel at (20, 10)
            // it is read at (22, 11). The stride counts pixels here, not bytes.
            const uint16_t p = static_cast<uint16_t*>(screen_.surface->pixels)[(leds.y + i / 16) * surface_stride(screen_.surface) + leds.x + i % 16];
            if (p == lit_colour) lit.insert(i);
        }
        return lit;
    }

    static std::string path_;
    Screen screen_;
};
std::string Leds::path_;

TEST_F(Leds, EachIdLightsItsCells) {
    const std::set<int> always = {1, 14, 15};
    struct Case {
        int id, value;
        std::set<int> cells;
    };
    const Case cases[] = {
        {18, 3725, join({digit_cells(18, 0), digit_cells(33, 6), digit_cells(48, 2), digit_cells(63, 0), digit_cells(78, 5)})},
        {18, 60000, join({digit_cells(18, 0), digit_cells(33, 0), digit_cells(48, 0), digit_cells(63, 0), digit_cells(78, 0)})},
        {18, -5, {}},
        {123, 123, join({digit_cells(123, 2), digit_cells(138, 3)})},
        {93, 7, join({digit_cells(93, 0), digit_cells(108, 7)})},
        {2, 0, {}},
        {2, 15, range(2, 10)},
        {2, 3, range(2, 3)},
        {153, -1, {}},
        {165, 12, range(165, 12)},
        {177, 5, range(177, 5)},
        {182, 20, range(182, 20)},
        {197, 1, {197}},
        {203, 7, range(203, 7)},
        {12, 1, {12}},
        {13, 5, {13}},
        {16, 1, {16}},
        {17, 1, {17}},
        {7, 99, {}},
    };
    for (const Case& c : cases) {
        LedControl leds(path_.c_str(), 20, 10, &screen_);
        ASSERT_EQ(leds.GetWidth(), 16);
        ASSERT_EQ(leds.GetHeight(), 16);
        leds.dirty = 0;
        leds.Set(c.id, c.value);
        // Only a change is drawn again.
        EXPECT_EQ(leds.dirty, c.cells.empty() ? 0 : kDirtyContent) << "id " << c.id;
        leds.dirty = 0;
        leds.Set(c.id, c.value);
        EXPECT_EQ(leds.dirty, 0) << "id " << c.id;
        EXPECT_EQ(Lit(leds), join({always, c.cells})) << "id " << c.id << " value " << c.value;
    }
}

TEST_F(Leds, LaterValuesReplaceEarlierOnes) {
    LedControl leds(path_.c_str(), 0, 0, &screen_);
    leds.Set(18, 3725);
    leds.Set(18, -1);  // a negative time leaves the digits unlit
    // Turns off one of the cells that are lit by default, which leaves 1 and 15.
    leds.Set(14, 0);
    leds.Set(2, 9);
    // The bar shrinks from cells 2 to 10 down to 2 to 5, so 6 to 10 have to go dark again.
    leds.Set(2, 4);
    EXPECT_EQ(Lit(leds), join({{1, 15}, range(2, 4)}));
    // The panel sits at (0, 0), so the first surface pixel is cell 0 and shows the background
    // colour.
    EXPECT_EQ(static_cast<uint16_t*>(screen_.surface->pixels)[0], rgb565(screen_.settings.colors[kLcd0Col]));
}

TEST_F(Leds, MissingOrWrongBitmapGivesTheBlankPanel) {
    const std::string rgb = std::string(VELMORA_BUILD_DIR) + "/tests/ui/rgb.bmp";
    // A sound BMP, but with 24-bit colours instead of the 8-bit cell numbers the control needs.
    SDL_Surface* s = SDL_CreateRGBSurface(0, 8, 8, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_SaveBMP(s, rgb.c_str());
    SDL_FreeSurface(s);
    // No path, a missing file and a wrong depth; the cast gives the list a single element type.
    for (const char* path : {static_cast<const char*>(nullptr), "/nonexistent.bmp", rgb.c_str()}) {
        LedControl leds(path, 0, 0, &screen_);
        // The fallback has the size of the shipped panel, 104 x 56.
        EXPECT_EQ(leds.GetWidth(), 104);
        EXPECT_EQ(leds.GetHeight(), 56);
        EXPECT_EQ(leds.bitmap->format->BitsPerPixel, 8);
    }
}

TEST_F(Leds, PanelPartlyOffTheSurfaceIsClipped) {
    // On the 40 x 30 surface, 39 and 29 leave a single column and row, -10 and -12 cut the left
    // and top, and 200 puts the panel wholly outside. Render still returns 1.
    for (int x : {-10, 30, 39, 200}) {
        for (int y : {-12, 20, 29}) {
            LedControl leds(path_.c_str(), x, y, &screen_);
            EXPECT_EQ(leds.Render(), 1);
        }
    }
}

TEST_F(Leds, PaneLargerThanItsBitmapDrawsOnlyTheBitmap) {
    LedControl leds(path_.c_str(), 2, 3, &screen_);
    // From (2, 3) this size reaches exactly the lower right corner of the surface, so the whole
    // pane is visible while the bitmap covers only part of it.
    leds.SetSize(38, 27);
    const uint16_t marker = 0x1234;
    uint16_t* pixels = static_cast<uint16_t*>(screen_.surface->pixels);
    const int stride = surface_stride(screen_.surface);
    for (int i = 0; i < stride * screen_.surface->h; ++i) pixels[i] = marker;
    EXPECT_EQ(leds.Render(), 1);
    int drawn = 0;
    for (int y = 0; y < screen_.surface->h; ++y) {
        for (int x = 0; x < screen_.surface->w; ++x) drawn += pixels[y * stride + x] != marker;
    }
    // Exactly 256 changed pixels means the whole bitmap was drawn and nothing beyond it.
    EXPECT_EQ(drawn, 16 * 16);
    // The last bitmap pixel, value 255, lands at (17, 18); the next check looks one step further
    // along the diagonal.
    EXPECT_EQ(pixels[(3 + 15) * stride + 2 + 15], leds.cell_colors[255]);
    EXPECT_EQ(pixels[(3 + 16) * stride + 2 + 16], marker);
}

TEST(ShippedLedBitmap, IsEightBitAndUsesOnlyDefinedCells) {
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/data/theme/leds.bmp";
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->BitsPerPixel, 8);
    EXPECT_EQ(s->w, 104);
    EXPECT_EQ(s->h, 56);
    std::set<int> used;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) used.insert(static_cast<uint8_t*>(s->pixels)[y * s->pitch + x]);
    }
    SDL_FreeSurface(s);
    // Cell 0 is the background, not a light that is driven.
    used.erase(0);
    EXPECT_LE(*used.rbegin(), 214);
    // Every cell the player drives is on the panel: all but the busy bar's
    // tail and the two digit dots that no digit lights.
    std::set<int> driven = range(1, 214);
    for (int c = 198; c <= 202; ++c) driven.erase(c);
    // Nine digits of 15 cells start at 18, 33 and so on up to 138. Dots 4 and 10 are the middle
    // dots of the second and fourth rows, so the first digit loses cells 22 and 28.
    for (int first = 18; first < 153; first += 15) {
        driven.erase(first + 4);
        driven.erase(first + 10);
    }
    // Equality works both ways: a driven cell absent from the bitmap fails, and so does a drawn
    // cell that nothing drives.
    EXPECT_EQ(used, driven);
}

// Damaged bitmaps found by fuzzing (tools/theme/make_bad_bitmaps.py) and a
// picture that is not 8-bit give the built-in panel, with a log line.
TEST_F(Leds, BadBitmapsGiveTheBuiltInPanel) {
    const std::string bad = std::string(VELMORA_SOURCE_DIR) + "/tests/ui/fixtures/bad/";
    const std::string rgb = std::string(VELMORA_BUILD_DIR) + "/tests/ui/rgb-" + std::to_string(getpid()) + ".bmp";
    SDL_Surface* picture = SDL_CreateRGBSurface(0, 8, 8, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    ASSERT_EQ(SDL_SaveBMP(picture, rgb.c_str()), 0);
    SDL_FreeSurface(picture);
    std::vector<std::string> paths = {rgb, bad + "missing.bmp"};
    for (const char* name : {"bits_264", "bits_f807", "bits_0", "pixels_past_end", "palette_too_large",
                             "run_length", "offset_past_end", "huge_width", "no_rows", "unknown_header",
                             "cut_header", "not_bmp"})
        paths.push_back(bad + name + ".bmp");
    for (const std::string& path : paths) {
        testing::internal::CaptureStderr();
        LedControl leds(path.c_str(), 0, 0, &screen_);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(leds.GetWidth(), 104) << path;
        EXPECT_EQ(leds.GetHeight(), 56) << path;
        EXPECT_NE(log.find("using the built-in panel"), std::string::npos) << path << ": " << log;
        leds.Set(kLedPlaying, 1);
        leds.Render();
    }
    remove(rgb.c_str());
}

// The header check passes what SDL itself writes and the shipped pictures.
TEST_F(Leds, HeaderCheckPassesGoodBitmaps) {
    std::string why;
    EXPECT_TRUE(bmp_file_valid(path_.c_str(), &why)) << why;
    for (const char* name : {"leds.bmp", "background.bmp"}) {
        const std::string path = std::string(VELMORA_SOURCE_DIR) + "/data/theme/" + name;
        EXPECT_TRUE(bmp_file_valid(path.c_str(), &why)) << name << ": " << why;
    }
    // Written by hand: 7 x 5 pixels at each bit count, the palette full for
    // 8 bits and below.
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const int palette = bits <= 8 ? 4 << bits : 0;
        const int row = (7 * bits + 31) / 32 * 4;
        const int offset = 14 + 40 + palette;
        std::string file(offset + row * 5, '\0');
        auto put = [&](int at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put(2, static_cast<uint32_t>(file.size()), 4);
        put(10, offset, 4);
        put(14, 40, 4);
        put(18, 7, 4);
        put(22, 5, 4);
        put(26, 1, 2);
        put(28, bits, 2);
        const std::string path = std::string(VELMORA_BUILD_DIR) + "/tests/ui/good-" + std::to_string(bits) + "-" +
                                 std::to_string(getpid()) + ".bmp";
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(file.data(), 1, file.size(), out);
        fclose(out);
        EXPECT_TRUE(bmp_file_valid(path.c_str(), &why)) << bits << ": " << why;
        SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
        EXPECT_NE(loaded, nullptr) << bits;
        if (loaded) SDL_FreeSurface(loaded);
        remove(path.c_str());
    }
}

}  // namespace
