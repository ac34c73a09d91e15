#include "plugins/wavpackplugin/wavpackplugin.h"

#include <wavpack/wavpack.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "plugins/flacplugin/sample_scaling.h"
#include "player/plugin_helpers.h"

namespace wavpackplugin {

namespace {

constexpr int kUnpackFrames = 2048;
constexpr int kErrorTextSize = 80;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
struct ContextCloser {
    void operator()(WavpackContext* context) const { WavpackCloseFile(context); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;
using Context = std::unique_ptr<WavpackContext, ContextCloser>;

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

FileHandle input;
Context context;
char error_text[kErrorTextSize];
int64_t total_samples = -1;          // frames; -1 when unknown
int bytes_per_sample = 2;            // 1..4
bool float_samples = false;          // IEEE floats normalised to +/-1.0
int decoded_channels = 0;            // per unpacked frame; the player may rewrite plugin.channels
std::unique_ptr<int32_t[]> unpacked; // kUnpackFrames frames of the played channels
int values_held = 0;                 // single values in unpacked
int read_position = 0;               // single values already converted
bool playing = false;

FILE* file_of(void* id)
{
    return static_cast<FILE*>(id);
}

int32_t read_callback(void* id, void* data, int32_t count)
{
    return static_cast<int32_t>(fread(data, 1, static_cast<size_t>(count), file_of(id)));
}

uint32_t get_pos(void* id)
{
    return static_cast<uint32_t>(ftell(file_of(id)));
}

int set_pos_abs(void* id, uint32_t pos)
{
    return fseek(file_of(id), static_cast<long>(pos), SEEK_SET);
}

int set_pos_rel(void* id, int32_t delta, int mode)
{
    return fseek(file_of(id), delta, mode);
}

int push_back_byte(void* id, int c)
{
    return ungetc(c, file_of(id));
}

uint32_t get_length(void* id)
{
    FILE* file = file_of(id);
    long here = ftell(file);
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, here, SEEK_SET);
    return length < 0 ? 0 : static_cast<uint32_t>(length);
}

int can_seek(void*)
{
    return 1;
}

WavpackStreamReader stream_reader = {
    read_callback, get_pos, set_pos_abs, set_pos_rel, push_back_byte, get_length, can_seek, nullptr,
};

int16_t float_to_16(int32_t raw)
{
    float value;
    memcpy(&value, &raw, sizeof value);
    float scaled = std::floor(value * 32768.0f);
    if (!(scaled > -32768.0f))  // also NaN
        return scaled < 0 ? -32768 : 0;
    if (scaled > 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled);
}

void convert_samples(uint8_t* destination, const int32_t* source, int count)
{
    for (int i = 0; i < count; ++i) {
        int16_t value = float_samples ? float_to_16(source[i])
                                      : scale_to_16(source[i], bytes_per_sample * 8);
        memcpy(destination + i * 2, &value, 2);
    }
}

void close_song()
{
    context.reset();
    input.reset();
    unpacked.reset();
    clear_song_info(plugin);
    plugin.length = 0;
    values_held = read_position = 0;
    playing = false;
}

int init_file(const char* path)
{
    close_song();
    plugin.clockfreq = 336;

    input.reset(fopen(path, "rb"));
    if (!input) {
        fprintf(stderr, "wavpackplugin:init_file - Couldn't open file: %s\n", path);
        return -1;
    }
    // More than two channels play as their first two.
    error_text[0] = '\0';
    context.reset(WavpackOpenFileInputEx(&stream_reader, input.get(), nullptr, error_text,
                                         OPEN_2CH_MAX | OPEN_NORMALIZE, 0));
    if (!context) {
        fprintf(stderr, "wavpackplugin:init_file - Error: %s\n", error_text);
        close_song();
        return -1;
    }
    decoded_channels = WavpackGetReducedChannels(context.get());
    plugin.channels = decoded_channels;
    plugin.frequency = static_cast<int>(WavpackGetSampleRate(context.get()));
    total_samples = WavpackGetNumSamples64(context.get());
    plugin.length = samples_to_ms(total_samples, plugin.frequency);
    bytes_per_sample = WavpackGetBytesPerSample(context.get());
    float_samples = (WavpackGetMode(context.get()) & MODE_FLOAT) != 0;

    // The library clears room for every channel of the file, even when it
    // delivers only two.
    int file_channels = WavpackGetNumChannels(context.get());
    unpacked.reset(new (std::nothrow) int32_t[static_cast<size_t>(file_channels) * kUnpackFrames]);
    if (!unpacked) {
        fprintf(stderr, "wavpackplugin:init_file - Couldn't allocate memory\n");
        close_song();
        return -1;
    }

    info_keys[0] = "File";
    info_values[0] = after_last_slash(path);
    info_keys[1] = "Format";
    info_values[1] = "Wavpack";
    plugin.info_count = 2;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;

    playing = true;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!playing)
        return 0;
    int wanted = bytes / 2;
    int written = 0;
    for (;;) {
        int left = values_held - read_position;
        if (left >= wanted - written) {
            convert_samples(buf + written * 2, unpacked.get() + read_position, wanted - written);
            read_position += wanted - written;
            return wanted * 2;
        }
        convert_samples(buf + written * 2, unpacked.get() + read_position, left);
        written += left;
        read_position = 0;
        values_held = static_cast<int>(WavpackUnpackSamples(context.get(), unpacked.get(), kUnpackFrames)) *
                      decoded_channels;
        if (values_held == 0)
            return written * 2;
    }
}

int can_handle(const char* name)
{
    return has_extension(name, ".wv");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "Wavpack";
    plugin.init_file = init_file;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    return &plugin;
}

}  // namespace wavpackplugin
