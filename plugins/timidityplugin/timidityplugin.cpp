#include "plugins/timidityplugin/timidityplugin.h"

#include <cstdio>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/timidityplugin/timidity.h"

namespace timidityplugin {

namespace {

constexpr int kClockMhz = 372;
constexpr int kVolume = 60;
constexpr uint16_t kBufferFrames = 2048;

const char* const kExtensions[] = {".midi", ".mid"};
const char* const kSearchDirectories[] = {"timidity", "/usr/local/lib/timidity", "/usr/share/midi"};
const char* const kConfigFiles[] = {"timidity/timidity.cfg", "/usr/local/lib/timidity/timidity.cfg",
                                    "/etc/timidity.cfg"};

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

MidSong* song = nullptr;
MidIStream* stream = nullptr;
MidSongOptions options;
bool ready = false;

bool read_configuration()
{
    for (const char* directory : kSearchDirectories)
        add_to_pathlist(directory);
    for (const char* name : kConfigFiles)
        if (mid_init(name) >= 0)
            return true;
    fprintf(stderr, "timidityplugin:init_file - Could not initialise libTiMidity.\n"
                    "                           Please install timidity patches in\n"
                    "                           velmora directory.\n");
    // Released, so that repeated failures do not grow the search path.
    mid_exit();
    return false;
}

void fill_info(const char* path)
{
    const char* title = mid_song_get_meta(song, MID_SONG_TEXT);
    const char* copyright = mid_song_get_meta(song, MID_SONG_COPYRIGHT);
    int row = 0;
    auto add = [&row](const char* key, const char* value) {
        info_keys[row] = key;
        info_values[row] = value;
        row++;
    };
    add("File", after_last_slash(path));
    if (title)
        add("Title", title);
    if (copyright)
        add("Copyright", copyright);
    if (!title || !copyright)
        add("Channels", "Stereo");
    add("Frequency", "44.1 KHz");
    add("Format", "MIDI");
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    plugin.info_count = row;
}

void close_song()
{
    if (song) {
        mid_song_free(song);
        mid_exit();
        song = nullptr;
    }
    clear_song_info(plugin);
    plugin.length = 0;
    ready = false;
}

int init_file(const char* path)
{
    close_song();  // a start without a close first must not leak the song
    plugin.clockfreq = kClockMhz;
    if (!read_configuration())
        return -1;

    stream = mid_istream_open_file(path);
    if (!stream) {
        fprintf(stderr, "timidityplugin:init_file - Could not open file %s\n", path);
        mid_exit();
        return -1;
    }
    options.rate = plugin.frequency;
    options.format = MID_AUDIO_S16LSB;
    options.channels = uint8_t(plugin.channels);
    options.buffer_size = kBufferFrames;
    song = mid_song_load(stream, &options);
    mid_istream_close(stream);
    stream = nullptr;
    if (!song) {
        fprintf(stderr, "timidityplugin:init_file - Invalid MIDI file: %s\n", path);
        mid_exit();
        return -1;
    }

    mid_song_set_volume(song, kVolume);
    mid_song_start(song);
    fill_info(path);
    plugin.length = int(mid_song_get_total_time(song));
    ready = true;
    return 0;
}

int set_position(int ms, int)
{
    if (!ready)
        return 0;
    const long long now = mid_song_get_time(song);
    long long target = now + ms;
    long long moved = ms;
    if (target < 0) {
        target = 0;
        moved = -now;
    }
    mid_song_seek(song, uint32_t(target));
    return int(moved);
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!ready || bytes <= 0)
        return 0;
    return int(mid_song_read_wave(song, buffer, size_t(bytes)));
}

int can_handle(const char* name)
{
    return has_any_extension(name, kExtensions);
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "Timidity";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    plugin.subtunes = 1;
    return &plugin;
}

}  // namespace timidityplugin
