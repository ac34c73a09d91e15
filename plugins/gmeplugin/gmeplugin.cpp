#include "plugins/gmeplugin/gmeplugin.h"

#include <gme/gme.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/gmeplugin/vgm_check.h"

namespace gmeplugin {

namespace {

struct EmulatorDeleter {
    void operator()(Music_Emu* emulator) const { gme_delete(emulator); }
};
struct TrackInfoDeleter {
    void operator()(gme_info_t* info) const { gme_free_info(info); }
};
using Emulator = std::unique_ptr<Music_Emu, EmulatorDeleter>;
using TrackInfo = std::unique_ptr<gme_info_t, TrackInfoDeleter>;

extern Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

Emulator emulator;
TrackInfo track_info;
std::string file_name;      // the path's base name, for "File"
bool fade_pending = false;  // armed by a track start, fired by the first fill with a length

constexpr double kStereoDepth = 0.8;
constexpr int kFadeBeforeEndMs = 3000;

const char* const kExtensions[] = {".nsf", ".nsfe", ".spc", ".gym", ".vgm", ".vgz",
                                   ".sap", ".hes",  ".kss", ".gbs", ".ay"};

// The CPU clock in MHz that the file type needs to play in real time.
int clock_for(const char* path)
{
    if (has_extension(path, ".spc"))
        return 396;
    if (has_extension(path, ".gym"))
        return 408;
    if (has_extension(path, ".vgz") || has_extension(path, ".vgm"))
        return 420;
    return 360;
}

// Total length when the file gives it, else intro plus two loops (a list's
// times can be huge: the longest length the record holds); -1 lets the
// player use its default length.
int length_of(const gme_info_t& info)
{
    if (info.length > 0)
        return info.length;
    if (info.intro_length < 0 || info.loop_length <= 0)
        return -1;
    const int64_t ms = int64_t(info.intro_length) + 2 * int64_t(info.loop_length);
    return int(std::min<int64_t>(ms, INT_MAX));
}

// "Game" (or "File" without one) always, then the texts that are set.
void fill_info(const gme_info_t& info)
{
    const bool has_game = info.game && *info.game;
    info_keys[0] = has_game ? "Game" : "File";
    info_values[0] = has_game ? info.game : file_name;
    plugin.info_count = 1;
    add_song_info(plugin, info_keys, info_values, "Song", info.song);
    add_song_info(plugin, info_keys, info_values, "Author", info.author);
    add_song_info(plugin, info_keys, info_values, "Copyright", info.copyright);
    add_song_info(plugin, info_keys, info_values, "Format", info.system);
}

int start_track(int track)
{
    gme_start_track(emulator.get(), track);
    plugin.subtune = track;

    gme_info_t* fetched = nullptr;
    track_info.reset();
    if (gme_track_info(emulator.get(), &fetched, track))
        return -1;
    track_info.reset(fetched);

    plugin.length = length_of(*track_info);
    fill_info(*track_info);
    const int count = gme_track_count(emulator.get());
    plugin.subtunes = count > 0 ? count : 1;
    fade_pending = true;
    return track;
}

// libgme fills a backward skip before the start with silence, so a rewind
// stops at the start; a seek past the length stops at it, and the player
// then ends the track. Going back restarts the track inside libgme, which
// drops the fade, so it is armed again. Returns the time moved.
int seek(int ms)
{
    const int64_t now = gme_tell(emulator.get());
    int64_t target = std::max<int64_t>(0, now + ms);
    if (plugin.length > 0)
        target = std::min<int64_t>(target, plugin.length);
    if (gme_err_t error = gme_seek(emulator.get(), long(target)))
        printf("%s\n", error);
    if (target < now)
        fade_pending = true;
    return int(gme_tell(emulator.get()) - now);
}

int set_position(int ms, int subtune)
{
    if (!emulator)
        return 0;
    return ms != 0 ? seek(ms) : start_track(subtune);
}

void close_song()
{
    emulator.reset();
    track_info.reset();
    clear_song_info(plugin);
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
    fade_pending = false;
}

// VGM files pass our checks first: damaged ones crash or hang the library.
bool is_vgm(const char* path)
{
    return has_extension(path, ".vgm") || has_extension(path, ".vgz");
}

// The ".m3u" beside the song: the path with the text from its last '.' replaced.
std::string playlist_name(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".m3u";
}

int init_file(const char* path)
{
    close_song();
    plugin.subtunes = 1;
    plugin.subtune = 0;
    plugin.clockfreq = clock_for(path);

    if (is_vgm(path) && !vgm_file_is_sound(path))
        return -1;
    Music_Emu* opened = nullptr;
    if (gme_err_t error = gme_open_file(path, &opened, plugin.frequency)) {
        printf("%s\n", error);
        return -1;
    }
    emulator.reset(opened);
    // The library aborts on a file without tracks (an NSF of 0 songs).
    if (gme_track_count(emulator.get()) <= 0) {
        fprintf(stderr, "gmeplugin:init_file - No tracks in %s\n", path);
        emulator.reset();
        return -1;
    }
    gme_set_stereo_depth(emulator.get(), kStereoDepth);
    const std::string list = playlist_name(path);
    if (access(list.c_str(), R_OK) == 0)
        gme_load_m3u(emulator.get(), list.c_str());

    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    file_name = get_basename(path);
    start_track(0);
    return 0;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!emulator || bytes <= 0)
        return 0;
    if (fade_pending && plugin.length > 0) {
        gme_set_fade(emulator.get(), plugin.length - kFadeBeforeEndMs);
        fade_pending = false;
    }
    // The engine's buffers are aligned for 16-bit samples.
    gme_play(emulator.get(), bytes / 2, reinterpret_cast<short*>(buffer));
    if (gme_track_ended(emulator.get()))
        plugin.length = 1;  // the player ends the track at once
    return bytes;
}

int can_handle(const char* name)
{
    for (const char* extension : kExtensions)
        if (has_extension(name, extension))
            return 1;
    return 0;
}

Plugin plugin;

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "GME";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    return &plugin;
}

}  // namespace gmeplugin
