#include "plugins/sc68plugin/sc68plugin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "player/plugin_helpers.h"
#include "plugins/sc68plugin/api68.h"

namespace sc68plugin {

namespace {

extern Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

api68_t* api = nullptr;
bool playing = false;

constexpr int kUnknownDiskMs = 200000;
constexpr int kNoInformationMs = 120000;

// The engine's blocks are four times the size asked for.
void* alloc_callback(unsigned int size)
{
    if (uint64_t(size) * 4 > uint64_t(std::numeric_limits<size_t>::max()))
        return nullptr;
    return std::malloc(size_t(size) * 4);
}

void free_callback(void* block)
{
    std::free(block);
}

int can_handle(const char* name)
{
    return has_extension(name, ".sc68");
}

// "Song", "Composer" and "Author" as the engine gives them.
void fill_info(const api68_music_info_t& info)
{
    plugin.info_count = 0;
    add_song_info(plugin, info_keys, info_values, "Song", info.title);
    add_song_info(plugin, info_keys, info_values, "Composer", info.composer);
    add_song_info(plugin, info_keys, info_values, "Author", info.author);
}

int init_file(const char* path)
{
    playing = false;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    if (api68_verify_file(path) < 0 || api68_load_file(api, path) != 0 || api68_play(api, 1) != 0)
        return -1;
    plugin.frequency = int(api68_sampling_rate(api, unsigned(plugin.frequency)));
    api68_music_info_t info;
    if (api68_music_info(api, &info, 0, nullptr) == 0) {
        fill_info(info);
        plugin.subtunes = info.tracks;
        plugin.length = info.time_ms ? int(info.time_ms) : kUnknownDiskMs;
    } else {
        info_keys[0] = "Song";
        info_values[0] = get_basename(path);
        plugin.info_count = 1;
        plugin.length = kNoInformationMs;
        plugin.subtunes = 1;
    }
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    playing = true;
    return 0;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!playing)
        return 0;
    const int status = api68_process(api, buffer, bytes / 4);
    if (status == -1 || (status & kApi68End)) {
        playing = false;
        return 0;
    }
    return bytes;
}

// Seeks go to the track under the target time and return the real move.
int seek(int ms)
{
    const int now = api68_tell(api);
    const long long target = (long long)now + ms;
    const int moved_to = api68_seek(api, target < 0 ? 0 : target > INT32_MAX ? INT32_MAX : int(target));
    return moved_to < 0 ? 0 : moved_to - now;
}

int set_position(int ms, int subtune)
{
    if (!playing)
        return 0;
    if (ms != 0)
        return seek(ms);
    // The subtune is a 0-based track; the engine counts tracks from 1.
    const int track = subtune + 1;
    api68_stop(api);
    api68_play(api, track);
    plugin.subtune = subtune;
    api68_music_info_t info;
    if (api68_music_info(api, &info, track, nullptr) == 0) {
        fill_info(info);
        plugin.subtunes = info.tracks;
        plugin.length = info.time_ms ? int(info.time_ms) : kUnknownDiskMs;
    } else {
        plugin.length = kNoInformationMs;
        plugin.subtunes = 1;
    }
    return 0;
}

void close_song()
{
    api68_close(api);
    clear_song_info(plugin);
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
    playing = false;
}

Plugin plugin;

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    if (!api) {
        const api68_init_t init{0, alloc_callback, free_callback, "./", nullptr, 0, nullptr};
        api = api68_init(&init);
        if (!api) {
            std::fprintf(stderr, "sc68plugin - couldn't init sc68 api :(.\n");
            std::exit(-1);
        }
    }
    plugin.name = "SC68";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    plugin.clockfreq = 336;
    return &plugin;
}

}  // namespace sc68plugin
