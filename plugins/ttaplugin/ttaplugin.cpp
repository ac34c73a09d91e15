#include "plugins/ttaplugin/ttaplugin.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/ttaplugin/tta_decoder.h"

namespace ttaplugin {

namespace {

// The plug-in counts a TTA frame as 1044 ms (it is 1044.9 ms long).
constexpr int kFrameMs = 1044;

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

tta::tta_info info;
std::unique_ptr<int16_t[]> block;  // one decoded block, channels x kBlockFrames values
int block_values = 0;              // its size in values, for the start trace
bool playing = false;
int block_bytes = 0;               // bytes of the block held
int read_position = 0;             // bytes of it already handed out
int32_t position = 0;              // frames handed out or set by the last seek

void add_info(int& n, const char* key, const std::string& value)
{
    info_keys[n] = key;
    info_values[n] = value;
    ++n;
}

void fill_song_info()
{
    int n = 0;
    if (info.title[0])
        add_info(n, "Title", std::string(info.track) + info.title);
    if (info.album[0])
        add_info(n, "Album", info.album);
    if (info.genre[0])
        add_info(n, "Genre", info.genre);
    if (info.comment[0] && n < 4)
        add_info(n, "Comment", info.comment);
    add_info(n, "Format", "TTA");
    plugin.info_count = n;
}

void close_song()
{
    tta::close_tta_file(&info);
    tta::player_stop();
    block.reset();
    clear_song_info(plugin);
    plugin.length = 0;
    playing = false;
}

int init_file(const char* path)
{
    plugin.clockfreq = 360;
    playing = false;
    block_values = 0;
    if (tta::open_tta_file(path, &info, 0) != 0) {
        fprintf(stderr, "ttaplugin:init_file - Couldn't open file\n");
        return -1;
    }
    if (tta::player_init(&info) != 0) {
        fprintf(stderr, "ttaplugin:init_file - player_init(info) failed\n");
        tta::close_tta_file(&info);
        return -1;
    }
    fill_song_info();
    plugin.channels = info.channels;
    plugin.length = samples_to_ms(info.data_length, static_cast<int>(info.sample_rate));
    block_values = info.channels * tta::kBlockFrames;
    plugin.frequency = static_cast<int>(info.sample_rate);
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;

    block.reset(new (std::nothrow) int16_t[block_values]);
    if (!block) {
        fprintf(stderr, "ttaplugin:init_file - Cannot allocate memory\n");
        close_song();
        return -1;
    }
    playing = true;
    block_bytes = read_position = 0;
    position = 0;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!playing)
        return 0;
    const uint8_t* held = reinterpret_cast<const uint8_t*>(block.get());
    const int frame_bytes = 2 * plugin.channels;
    int written = 0;
    for (;;) {
        int left = block_bytes - read_position;
        if (left >= bytes - written) {
            memcpy(buf + written, held + read_position, bytes - written);
            read_position += bytes - written;
            position += bytes / frame_bytes;
            return bytes;
        }
        memcpy(buf + written, held + read_position, left);
        written += left;
        int frames = tta::get_samples(block.get());
        read_position = 0;
        if (frames < 0)
            fprintf(stderr, "ttaplugin:fill_buffer - Couldn't decode the file, ending the song\n");
        block_bytes = frames > 0 ? frames * 2 * info.channels : 0;
        if (block_bytes == 0)
            break;
    }
    position += written / frame_bytes;
    return written;
}

int set_position(int ms, int /*subtune*/)
{
    if (!playing)
        return 0;
    if (ms == 0)
        return 1;
    const double rate = plugin.frequency;
    int current = static_cast<int>(position * 1000.0 / (rate * kFrameMs));
    int target = current + ms / kFrameMs;
    if (target < 0)
        target = 0;
    tta::set_position(static_cast<unsigned>(target));
    block_bytes = read_position = 0;
    int32_t new_position = static_cast<int32_t>(rate * target * kFrameMs / 1000);
    int moved = static_cast<int>((new_position - position) * 1000.0 / rate);
    position = new_position;
    return moved;
}

int can_handle(const char* name)
{
    return has_extension(name, ".tta");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "TTA";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    return &plugin;
}

}  // namespace ttaplugin
