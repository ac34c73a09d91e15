#include "plugins/stsoundplugin/stsoundplugin.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/stsoundplugin/ym_music.h"

namespace stsoundplugin {

namespace {

constexpr int kFrequency = 44100;
constexpr int kFallbackLengthMs = 80000;

Plugin plugin;
std::string info_keys[2];
std::string info_values[2];
YMMUSIC* music = nullptr;
int playing = 0;

void destroy_music()
{
    if (music)
        ymMusicDestroy(music);
    music = nullptr;
}

void close_song()
{
    destroy_music();
    for (int i = 0; i < plugin.info_count; ++i) {
        info_keys[i].clear();
        info_values[i].clear();
    }
    plugin.subtune = 0;
    plugin.info_count = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
    playing = 0;
}

int init_file(const char* path)
{
    plugin.subtunes = 1;
    plugin.subtune = 0;
    playing = 0;
    // A song still open would leak its object when the new one replaces it.
    destroy_music();
    music = ymMusicCreate();
    if (!ymMusicLoad(music, path))
        return -1;
    ymMusicInfo_t info;
    ymMusicGetInfo(music, &info);
    plugin.info_count = 0;
    add_song_info(plugin, info_keys, info_values, "Song", info.pSongName);
    add_song_info(plugin, info_keys, info_values, "Author", info.pSongAuthor);
    plugin.length = info.musicTimeInMs < 1 ? kFallbackLengthMs : info.musicTimeInMs;
    ymMusicSetLoopMode(music, 0);
    ymMusicStop(music);
    ymMusicPlay(music);
    playing = 1;
    return 0;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!playing)
        return 0;
    ymMusicCompute(music, reinterpret_cast<int16_t*>(buffer), bytes / 2);
    return bytes;
}

// Relative seek; returns the time play really moved, which differs from ms
// at the start of the song and past its end (where play goes to the start).
int set_position(int ms, int)
{
    if (!playing || ms == 0 || !ymMusicIsSeekable(music))
        return 0;
    int64_t from = ymMusicGetPos(music);
    int64_t target = from + ms;
    if (target < 0)
        target = 0;
    ymMusicSeek(music, uint32_t(std::min<int64_t>(target, INT32_MAX)));
    return int(int64_t(ymMusicGetPos(music)) - from);
}

int can_handle(const char* name)
{
    return has_extension(name, ".ym");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "ST-Sound";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = kFrequency;
    plugin.channels = 1;
    plugin.clockfreq = 264;
    return &plugin;
}

}  // namespace stsoundplugin
