#include "plugins/hvlplugin/hvlplugin.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "plugins/hvlplugin/hvl_loader.h"
#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"
#include "player/plugin_helpers.h"

namespace hvlplugin {

namespace {

constexpr int kFrequency = 44100;
constexpr int kAhxStereo = 2;
constexpr int kFramePairs = kFrequency / 50;
constexpr int kFrameBytes = kFramePairs * 4;
constexpr int kFallbackLengthMs = 30 * 60 * 1000;

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

struct TuneFree {
    void operator()(hvl_tune* t) const { hvl_FreeTune(t); }
};
std::unique_ptr<hvl_tune, TuneFree> tune;
int8_t frame_buffer[kFrameBytes];
int frame_read = 0;
int frame_end = 0;
bool loaded = false;

void empty_frame_buffer()
{
    memset(frame_buffer, 0, sizeof(frame_buffer));
    frame_read = 0;
    frame_end = 0;
}

int song_length(uint32_t subsong)
{
    uint32_t ms = hvl_GetSongLength(tune.get(), subsong);
    hvl_InitSubsong(tune.get(), subsong);
    return ms == 0 ? kFallbackLengthMs : int(ms);  // at most 720000
}

void close_song()
{
    tune.reset();
    clear_song_info(plugin);
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
    loaded = false;
}

// The wave tables (410 KB, filtered in floating point) are built for the
// first song, not at start.
void prepare_replayer()
{
    static bool ready = false;
    if (!ready)
        hvl_InitReplayer();
    ready = true;
}

int init_file(const char* path)
{
    prepare_replayer();
    loaded = false;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    tune.reset(hvl_LoadTune(path, kFrequency, kAhxStereo));
    if (!tune)
        return -1;
    plugin.length = song_length(0);
    plugin.subtunes = tune->subsong_count + 1;
    // Zeroed, so a frame the replayer fills only in part (880 of 882 pairs
    // at speed multiplier 4) never repeats an earlier song's samples.
    empty_frame_buffer();
    plugin.info_count = 0;
    if (tune->name[0]) {
        info_keys[0] = "Song";
        info_values[0] = tune->name;
        plugin.info_keys = info_keys;
        plugin.info_values = info_values;
        plugin.info_count = 1;
    }
    loaded = true;
    return 0;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!loaded)
        return 0;
    int written = 0;
    while (frame_end - frame_read < bytes - written) {
        int left = frame_end - frame_read;
        memcpy(buffer + written, frame_buffer + frame_read, size_t(left));
        written += left;
        frame_read = 0;
        hvl_DecodeFrame(tune.get(), frame_buffer, frame_buffer + 2, 4);
        frame_end = kFrameBytes;
    }
    int wanted = bytes - written;
    memcpy(buffer + written, frame_buffer + frame_read, size_t(wanted));
    frame_read += wanted;
    return bytes;
}

int set_position(int ms, int subtune)
{
    if (!loaded)
        return 0;
    if (ms == 0) {
        if (subtune < 0 || subtune > tune->subsong_count)
            return 0;
        plugin.length = song_length(uint32_t(subtune));
        empty_frame_buffer();
        plugin.subtune = subtune;
        return 0;
    }
    const int64_t now = hvl_PlayTimeMs(tune.get());
    int64_t target = std::max<int64_t>(0, now + ms);
    if (plugin.length > 0)
        target = std::min<int64_t>(target, plugin.length);
    // Before its end a song's seek stops at the end. A song that has passed
    // its end loops on from its restart position, and so does the seek: the
    // play time stays the player's position either way.
    const bool looping = tune->song_end;
    if (ms < 0)
        hvl_InitSubsong(tune.get(), tune->song_number);
    if (looping)
        hvl_SkipLooping(tune.get(), uint32_t(target));
    else
        hvl_SkipTo(tune.get(), uint32_t(target));
    return int(int64_t(hvl_PlayTimeMs(tune.get())) - now);
}

int can_handle(const char* name)
{
    return has_extension(name, ".ahx") || has_extension(name, ".hvl") ||
           strncasecmp(after_last_slash(name), "ahx.", 4) == 0;
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "Hively Tracker v1.6";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = kFrequency;
    plugin.channels = 2;
    plugin.subtunes = 1;
    plugin.clockfreq = 264;
    return &plugin;
}

}  // namespace hvlplugin
