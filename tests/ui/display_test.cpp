// The screen's video mode: RGB565 pixels reach a 32-bit display through our
// tables exactly as SDL's own conversion would put them there.
#include <gtest/gtest.h>

#include <SDL.h>

#include "ui/display.h"
#include "ui/draw.h"

namespace {

struct Format32 {
    const char* name;
    Uint32 r, g, b;
};

// Every RGB565 value, one a pixel.
SDL_Surface* all_rgb565_values() {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (int v = 0; v < 65536; ++v)
        static_cast<uint16_t*>(s->pixels)[(v >> 8) * (s->pitch / 2) + (v & 255)] =
            static_cast<uint16_t>(v);
    return s;
}

uint32_t pixel32(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

class Display : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(Display, TablesConvertEveryValueAsSdlDoes) {
    const Format32 formats[] = {{"XRGB", 0xFF0000, 0xFF00, 0xFF},
                                {"XBGR", 0xFF, 0xFF00, 0xFF0000},
                                {"RGBX", 0xFF000000, 0xFF0000, 0xFF00}};
    SDL_Surface* values = all_rgb565_values();
    for (const Format32& f : formats) {
        SDL_Surface* sdl = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, f.r, f.g, f.b, 0);
        SDL_Surface* ours = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, f.r, f.g, f.b, 0);
        ASSERT_EQ(SDL_BlitSurface(values, nullptr, sdl, nullptr), 0);
        Rgb565Tables tables;
        make_rgb565_tables(ours->format, &tables);
        SDL_Rect all = {0, 0, 256, 256};
        convert_rgb565_rect(values, ours, all, tables);
        int differing = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) differing += pixel32(sdl, x, y) != pixel32(ours, x, y);
        EXPECT_EQ(differing, 0) << f.name;
        SDL_FreeSurface(sdl);
        SDL_FreeSurface(ours);
    }
    SDL_FreeSurface(values);
}

TEST_F(Display, ASixteenBitDisplayIsDrawnOnDirectly) {
    SDL_Surface* drawn = display_open(320, 240, 16);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn, SDL_GetVideoSurface());
    EXPECT_TRUE(display_shows(drawn));
}

TEST_F(Display, AnUpdateShowsOnlyItsRectangle) {
    SDL_Surface* drawn = display_open(320, 240, 32);
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->format->BitsPerPixel, 16);
    EXPECT_TRUE(display_shows(drawn));
    SDL_Surface* shown = SDL_GetVideoSurface();
    // On a 32-bit display the drawn surface is ours, converted at updates.
    ASSERT_EQ(shown->format->BytesPerPixel, 4);
    ASSERT_NE(shown, drawn);
    fill_rect(drawn, 0, 0, 320, 240, 0xF800);
    update_rect(drawn, 10, 20, 5, 5);
    const uint32_t red = SDL_MapRGB(shown->format, 0xF8, 0, 0);
    EXPECT_EQ(pixel32(shown, 10, 20), red);
    EXPECT_EQ(pixel32(shown, 14, 24), red);
    EXPECT_NE(pixel32(shown, 15, 24), red);
    EXPECT_NE(pixel32(shown, 9, 20), red);

    // Another surface of the same kind is not on the display.
    SDL_Surface* other = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    EXPECT_FALSE(display_shows(other));
    fill_rect(other, 0, 0, 320, 240, 0x001F);
    update_rect(other, 0, 0, 320, 240);
    EXPECT_EQ(pixel32(shown, 10, 20), red);
    SDL_FreeSurface(other);
}

}  // namespace
