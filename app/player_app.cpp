#include "app/player_app.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/layout.h"
#include "app/theme.h"
#include "lists/file_list.h"
#include "lists/play_list.h"
#include "lists/save_list.h"
#include "player/list_filter.h"
#include "player/music_player.h"
#include "ui/bitmap_font.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/song_info_pane.h"

// Null until main creates the application and again after it is deleted, which show_busy checks
// for.
PlayerApp* the_app = nullptr;

namespace {

// The lists keep absolute paths, so that a saved playlist names its songs
// from wherever it is read: a relative DIR is taken from the working directory.
std::string absolute_directory(const std::string& dir)
{
    if (dir.empty() || dir[0] == '/')
        return dir;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(dir, error);
    if (error)
        return dir;
    // Normalising "/home/x/." leaves "/home/x/", and the loop then removes the slash. The size
    // test keeps the root "/" from becoming empty.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

PlayerApp::PlayerApp(const char* theme_path, const std::vector<PluginRegistration>& registrations)
{
    InitSettings(theme_path);
    list_pane = new ListPane(0, 0, 0, 0, nullptr);
    info_pane = new SongInfoPane(0, 0, 0, 0, nullptr);
    led_pane = new LedControl(led_bitmap_path_.c_str(), 0, 0, nullptr);
    const int w = led_pane->GetWidth();
    equalizer = new Equalizer(0, 0, w, w / 3, nullptr);
    player = new MusicPlayer(cpu_scaling, registrations);
    const char* volume = user_settings.GetText("VOLUME");
    player->SetVolume(volume ? atoi(volume) : 0);
    player->default_length = default_length_;

    led_pane->Set(kLedSubtune, 1);
    led_pane->Set(kLedSubtunes, 1);
    led_pane->Set(kLedVolume, player->volume / 5);
    led_pane->Set(kLedRepeat, repeat);
    led_pane->Set(kLedShuffle, shuffle);

    file_list = new FileList(directory_.c_str(), browser_filter, player);
    save_list = new SaveList(directory_.c_str(), is_saved_playlist, player);
    playlist = new PlayList(browser_filter, player);
    playlist->shuffle = shuffle;
}

void PlayerApp::InitSettings(const char* theme_path)
{
    user_settings.SetFilename(".settings");
    user_settings.Get("REPEAT") = "0";
    user_settings.Get("SHUFFLE") = "0";
    user_settings.Get("CPUSCALE") = "200";
    user_settings.Get("VOLUME") = "8";
    user_settings.Load();
    repeat = atoi(user_settings.GetText("REPEAT")) != 0;
    shuffle = atoi(user_settings.GetText("SHUFFLE")) != 0;
    if (!user_settings.Save())
        fprintf(stderr, "PlayerApp::InitSettings - Could not write .settings\n");

    theme.SetFilename(theme_path ? theme_path : "default.cfg");
    store_theme_defaults(theme);
    theme.Load();
    const Theme values = read_theme(theme);
    settings = values.screen;
    led_bitmap_path_ = values.led_bitmap_path;
    directory_ = absolute_directory(values.directory);
    hmargin = values.hmargin;
    vmargin = values.vmargin;
    spacing = values.spacing;
    cpu_scaling = values.cpu_scaling;
    default_length_ = values.default_length;
    the_screen.Init(settings);
}

namespace {

// Draws text with a black shadow one pixel down and to the right.
void draw_shadowed(BitmapFont* font, const char* text, int x, int y, int background)
{
    // The shadow goes first so that the white text lands on top of it.
    font_set_colors(0x000000, background);
    font_draw_text(font, text, x + 1, y + 1);
    font_set_colors(0xFFFFFF, background);
    font_draw_text(font, text, x, y);
}

} // namespace

void PlayerApp::Layout()
{
    BitmapFont* font = the_screen.prop_font;
    LayoutInput in;
    in.width = settings.width;
    in.height = settings.height;
    in.hmargin = hmargin;
    in.vmargin = vmargin;
    in.spacing = spacing;
    in.font_height = font ? font->char_height : 0;
    in.led_width = led_pane->GetWidth();
    in.led_height = led_pane->GetHeight();
    // The call's return value is used as the label's width, which places the label against the
    // right margin.
    in.label_width = font ? font_draw_text(font, kVersionLabel, 0, -1) : 0;
    const ScreenLayout l = compute_layout(in);

    led_pane->SetPosition(l.led.x, l.led.y);
    led_pane->DrawFrame(true);
    list_pane->SetPosition(l.list.x, l.list.y);
    list_pane->SetSize(l.list.w, l.list.h);
    list_pane->DrawFrame(true);
    info_pane->SetPosition(l.info.x, l.info.y);
    info_pane->SetSize(l.info.w, l.info.h);
    info_pane->DrawFrame(true);
    info_pane->Redraw();
    equalizer->SetPosition(l.spectrum.x, l.spectrum.y);
    if (equalizer->GetHeight() != l.spectrum.h)
        equalizer->SetSize(l.spectrum.w, l.spectrum.h);
    equalizer->DrawFrame(true);

    SDL_Surface* surface = the_screen.surface;
    // Without a font or surface only the texts are skipped; the panes are already placed by now.
    if (!font || !surface)
        return;
    // SDL requires such surfaces to be locked while their pixels are accessed directly.
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    // The pitch is in bytes and the pixels are 16 bits wide, so a pitch of 640 means 320 pixels
    // per row.
    font_set_target(static_cast<uint16_t*>(surface->pixels), surface->pitch / 2, surface->h, 0,
                    surface->w);
    // The font belongs to the_screen and is shared, so its flags are saved and put back after
    // drawing transparently.
    const uint8_t flags = font->flags;
    font->flags = flags | kFontTransparent;
    draw_shadowed(font, kVersionLabel, l.label_x, l.label_y, settings.colors[kCol1]);
    draw_shadowed(font, kSubtitle, l.subtitle_x, l.subtitle_y, settings.colors[kCol1]);
    font->flags = flags;
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void show_busy(int busy)
{
    if (!the_app)
        return;
    the_app->led_pane->Set(kLedBusy, busy);
    // Redraws at once, because the main loop does not get to its next draw while a long operation
    // is running.
    the_app->led_pane->Redraw();
}

std::string PlayerApp::SavePlayList() const
{
    if (playlist->GetCount() == 0)
        return "";
    // The first of the new-file offers in the music folder: playlist<n>.vpl.
    const SaveList targets(directory_.c_str(), is_saved_playlist, player);
    for (const FileEntry& row : targets.entries)
        if (row.size == 0 && row.name.rfind("NEW: playlist", 0) == 0)
            return playlist->Save(row.path) ? row.path : "";
    return "";
}

PlayerApp::~PlayerApp()
{
    // Only these three keys change; others, such as CPUSCALE, are written back as they were
    // loaded. The volume is taken from the player, which must therefore still exist here.
    user_settings.Get("REPEAT") = repeat ? "1" : "0";
    user_settings.Get("SHUFFLE") = shuffle ? "1" : "0";
    user_settings.Get("VOLUME") = std::to_string(player->volume.load());
    if (!user_settings.Save())
        fprintf(stderr, "PlayerApp::~PlayerApp - Could not write .settings\n");
}
