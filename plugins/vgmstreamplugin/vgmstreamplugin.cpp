#include "plugins/vgmstreamplugin/vgmstreamplugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/formats_database.h"
#include "player/plugin_helpers.h"
#include "plugins/vgmstreamplugin/channel_fold.h"
#include "plugins/vgmstreamplugin/vgmstream.h"

namespace vgmstreamplugin {

namespace {

constexpr int kInfoCount = 3;
constexpr int kDescriptionSize = 512;
constexpr size_t kMaxInfoText = 128;

struct StreamCloser {
    void operator()(VGMSTREAM* stream) const { close_vgmstream(stream); }
};

Plugin plugin;
FormatsDatabase formats;
std::string info_keys[kInfoCount];
std::string info_values[kInfoCount];

std::unique_ptr<VGMSTREAM, StreamCloser> stream;
bool playing = false;
int64_t frames_played = 0;
int32_t frames_to_play = 0;
std::vector<int16_t> rendered;  // one request's frames in the stream's own channels
std::vector<int16_t> folded;    // the same in the record's channels

// The text after the label's first occurrence, to the end of its line (or of
// the description), at most 128 characters.
bool find_label(const std::string& description, const char* label, bool to_line_end, std::string& value)
{
    size_t at = description.find(label);
    if (at == std::string::npos)
        return false;
    at += strlen(label);
    size_t end = to_line_end ? description.find('\n', at) : std::string::npos;
    if (end == std::string::npos)
        end = description.size();
    value = description.substr(at, std::min(end - at, kMaxInfoText));
    return true;
}

void fill_song_info()
{
    char text[kDescriptionSize] = "";
    describe_vgmstream(stream.get(), text, kDescriptionSize);
    const std::string description(text);
    static const struct {
        const char* label;
        const char* key;
        bool to_line_end;
    } kLabels[kInfoCount] = {
        {"encoding: ", "Encoding", true},
        {"layout: ", "Layout", true},
        {"metadata from: ", "Metadata", false},
    };
    int n = 0;
    for (const auto& item : kLabels) {
        std::string value;
        if (find_label(description, item.label, item.to_line_end, value)) {
            info_keys[n] = item.key;
            info_values[n] = value;
            ++n;
        }
    }
    plugin.info_count = n;
}

void close_song()
{
    stream.reset();
    for (int i = 0; i < plugin.info_count && i < kInfoCount; ++i) {
        info_keys[i].clear();
        info_values[i].clear();
    }
    plugin.length = plugin.subtunes = plugin.subtune = plugin.info_count = 0;
    playing = false;
    rendered.clear();
    folded.clear();
}

int init_file(const char* path)
{
    playing = false;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    stream.reset(init_vgmstream(path));
    // A rate of 0 would divide the length.
    if (!stream || stream->sample_rate <= 0 || stream->channels <= 0) {
        stream.reset();
        printf("Error: Cannot load %s file\n", path);
        return -1;
    }
    // The player plays one or two channels: more are folded to two.
    plugin.channels = stream->channels > 2 ? 2 : stream->channels;
    plugin.frequency = stream->sample_rate;
    frames_played = 0;
    frames_to_play = get_vgmstream_play_samples(1.0, 0.0, 0.0, stream.get());
    plugin.length = static_cast<int>(int64_t{frames_to_play} * 1000 / stream->sample_rate);
    if (plugin.length < 1)
        plugin.length = 200000;
    fill_song_info();
    playing = true;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!playing)
        return 0;
    // The record's channel count: the player may have set the device's.
    const int out_channels = plugin.channels >= 2 ? 2 : 1;
    const int64_t left = frames_to_play - frames_played;
    if (left <= 0) {
        playing = false;
        return 0;
    }
    // The last request is rendered up to the play length: a short count.
    const int wanted = bytes / (2 * out_channels);
    const int frames = static_cast<int>(std::min<int64_t>(wanted, left));
    frames_played += frames;
    rendered.resize(static_cast<size_t>(frames) * stream->channels);
    render_vgmstream(rendered.data(), frames, stream.get());
    folded.resize(static_cast<size_t>(frames) * out_channels);
    fold_channels(rendered.data(), stream->channels, folded.data(), out_channels, frames);
    memcpy(buf, folded.data(), folded.size() * sizeof(int16_t));
    return frames == wanted ? bytes : frames * 2 * out_channels;
}

int can_handle(const char* name)
{
    const char* dot = strrchr(name, '.');
    return formats.Contains(dot ? dot + 1 : "");
}

}  // namespace

Plugin* get_plugin()
{
    if (!formats.Load("[VGMSTREAM]", "formats.db"))
        exit(-1);
    plugin = Plugin{};
    plugin.name = "vgmstream r6xx";
    plugin.init_file = init_file;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    plugin.clockfreq = 384;
    return &plugin;
}

}  // namespace vgmstreamplugin
