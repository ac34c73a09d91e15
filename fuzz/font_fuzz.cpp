// Font files: a font built from the bytes draws every character, in every
// rotation, at the edges of a small target and past them; then, as the
// theme's proportional font, draws the list pane and the song information.
#include <SDL.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lists/play_list.h"
#include "ui/bitmap_font.h"
#include "ui/list_pane.h"
#include "ui/screen.h"
#include "ui/song_info_pane.h"

namespace {

void draw_everywhere(BitmapFont* font)
{
    constexpr int kWidth = 48, kHeight = 40;
    static std::vector<uint16_t> canvas(kWidth * kHeight);
    static const char text[] = "Velmora 0:42 \xe4\xff\x01";
    for (int rotation = 0; rotation < 4; ++rotation) {
        font_set_target(canvas.data(), kWidth, kHeight, rotation, kWidth);
        for (const int at : {-300, -20, -1, 0, 7, kWidth - 1, kHeight - 1, kWidth + 3}) {
            for (int c = 0; c < 256; ++c)
                font_draw_char(font, c, at, at + c % 9 - 4);
            font_draw_text(font, text, at, kHeight - at);
            font_draw_text(font, text, at, -1);
        }
    }
}

void draw_panes(BitmapFont* font)
{
    static Screen screen;
    if (!screen.surface)
        screen.surface = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    screen.prop_font = font;
    font_set_target(static_cast<uint16_t*>(screen.surface->pixels), screen.surface->pitch / 2,
                    screen.surface->h, 0, screen.surface->w);

    PlayList songs(nullptr, nullptr);
    songs.Add(std::string(200, 'W') + ".mod", 123456, "/music/a.mod", -1, 185000, -1);
    songs.Add("\xff\x80 chip.sid", 4096, "/music/songs.zip", 3, -1, 2);
    for (int i = 0; i < 40; ++i)
        songs.Add("song " + std::to_string(i) + ".mp3", i * 1000, "/m.mp3", -1, i * 7000, -1);
    ListPane list(4, 20, 200, 180, &screen);
    list.list = &songs;
    list.SetTitle("Play list \xe4", 0xFFFFFF, 0x286488);
    list.MoveCursor(kCursorTo, 30);
    list.Render();

    SongInfoPane info(210, 20, 106, 120, &screen);
    info.SetCount(SongInfoPane::kMaxPairs);
    for (int i = 0; i < SongInfoPane::kMaxPairs; ++i) {
        info.SetLabel("Title", i);
        info.SetValue(std::string(150, 'M').c_str(), i);
    }
    info.SetLength(754);
    info.Render();
    screen.prop_font = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BitmapFont* font = font_create(data, size, "fuzz");
    if (!font)
        return 0;
    font_set_colors(0xFFFFFF, 0x000000);
    draw_everywhere(font);
    draw_panes(font);
    font_set_target(nullptr, 0, 0, 0);
    font_free(font);
    return 0;
}
