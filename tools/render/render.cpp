// velmora-render: plays one file through the plug-in registry and writes the
// samples to a WAV file, without the audio device.
//
//   velmora-render <file> <out.wav> [--seek ms] [--subtune n] [--seconds s]
//
// Plug-ins are registered lazily in probe order, so only the ones up to the
// first that plays the file are set up. Without --seconds it stops at the
// song's length (150 s when unknown, 600 s for an endless song).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <limits.h>
#include <unistd.h>

#include "player/plugin.h"
#include "player/plugin_registry.h"

namespace {

// Upper bound in bytes for one fill_buffer request, and the size of the buffer handed to it.
constexpr int kBufferBytes = 32768;
constexpr int kUnknownLengthSeconds = 150;
constexpr int kEndlessSeconds = 600;

// A negative subtune or seconds means the option was not given; seek_ms of 0 means no seek.
struct Options {
    const char* input = nullptr;
    const char* output = nullptr;
    int seek_ms = 0;
    int subtune = -1;
    int seconds = -1;
};

// Accepts text only when strtol consumes it to the end, so "12x" and an empty string both fail. On
// failure *value keeps its old content.
bool parse_int(const char* text, int* value)
{
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Options may stand before, between or after the two file names. An option in last place has no
// value and fails the parse. An unknown option counts as a file name, so it normally trips the
// check for exactly two.
bool parse_options(int argc, char** argv, Options* options)
{
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        if (strcmp(argv[i], "--seek") == 0)
            target = &options->seek_ms;
        else if (strcmp(argv[i], "--subtune") == 0)
            target = &options->subtune;
        else if (strcmp(argv[i], "--seconds") == 0)
            target = &options->seconds;
        if (!target) {
            positional.push_back(argv[i]);
            continue;
        }
        if (++i >= argc || !parse_int(argv[i], target))
            return false;
    }
    if (positional.size() != 2)
        return false;
    options->input = positional[0];
    options->output = positional[1];
    return true;
}

// Takes the size by seeking to the end, then demands that many bytes from one read. Sizes above
// INT_MAX are refused because init_data receives the length as an int.
bool read_file(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? ftell(file) : -1;
    ok = ok && size >= 0 && size <= INT_MAX && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    fclose(file);
    return ok;
}

// The plug-ins read their data files (formats.db, the Amiga ones) from the
// working folder: the build's run folder serves when the caller's has none.
// Relative paths are made absolute first, so they keep naming the same files.
std::string absolute(const char* path, const std::string& folder)
{
    return path[0] == '/' ? path : folder + "/" + path;
}

bool enter_data_folder(Options* options, std::string* input, std::string* output)
{
    if (access("formats.db", R_OK) == 0)
        return true;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    *input = absolute(options->input, cwd);
    *output = absolute(options->output, cwd);
    options->input = input->c_str();
    options->output = output->c_str();
    return chdir(VELMORA_RUN_DIR) == 0;
}

// Offers the file to each plug-in in registry order and returns the first that starts it, or
// nullptr. init_file is preferred over init_data. The file is read at most once for the init_data
// plug-ins, unless it is empty, and the bytes are released when this function returns.
Plugin* start_song(const char* path)
{
    std::vector<uint8_t> bytes;
    for (PluginRegistration registration : default_plugin_registrations()) {
        Plugin* plugin = registration();
        if (!plugin || !plugin->can_handle(path))
            continue;
        // Stays negative when the plug-in has neither entry point or the file cannot be read,
        // which counts as a refusal.
        int rc = -1;
        if (plugin->init_file)
            rc = plugin->init_file(path);
        else if (plugin->init_data && (!bytes.empty() || read_file(path, &bytes)))
            rc = plugin->init_data(path, bytes.data(), static_cast<int>(bytes.size()));
        fprintf(stderr, "velmora-render: %s: rc = %d\n", plugin->name, rc);
        // Later code divides by the frame size and multiplies by the rate, so a plug-in reporting
        // zero for either is passed over like one that failed. It is closed before the next one is
        // tried.
        if (rc >= 0 && plugin->frequency > 0 && plugin->channels >= 1 && plugin->channels <= 2)
            return plugin;
        if (plugin->close_song)
            plugin->close_song();
    }
    return nullptr;
}

void put16(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>* out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds the 44 bytes before the samples. The RIFF size covers everything after its own first 8
// bytes, hence 36 plus the data. For 44100 Hz stereo the byte rate is 176400 and the frame size 4.
std::vector<uint8_t> wav_header(int rate, int channels, uint32_t data_bytes)
{
    std::vector<uint8_t> h;
    const char* riff = "RIFF";
    h.insert(h.end(), riff, riff + 4);
    put32(&h, 36 + data_bytes);
    const char* wave_fmt = "WAVEfmt ";
    h.insert(h.end(), wave_fmt, wave_fmt + 8);
    put32(&h, 16);
    put16(&h, 1); // PCM
    put16(&h, static_cast<uint32_t>(channels));
    put32(&h, static_cast<uint32_t>(rate));
    put32(&h, static_cast<uint32_t>(rate * channels * 2));
    put16(&h, static_cast<uint32_t>(channels * 2));
    put16(&h, 16);
    const char* data = "data";
    h.insert(h.end(), data, data + 4);
    put32(&h, data_bytes);
    return h;
}

// Output size in bytes of 16-bit samples. A length of 2500 ms at 44100 Hz stereo gives 110250
// frames, so 441000 bytes. Dividing before multiplying by the frame size keeps the limit on a
// whole frame, and the 64-bit cast comes first so that long songs do not overflow.
int64_t byte_limit(const Plugin* plugin, int seconds)
{
    if (seconds < 0) {
        if (plugin->length > 0)
            return static_cast<int64_t>(plugin->length) * plugin->frequency / 1000 *
                   plugin->channels * 2;
        seconds = plugin->length == -1 ? kUnknownLengthSeconds : kEndlessSeconds;
    }
    return static_cast<int64_t>(seconds) * plugin->frequency * plugin->channels * 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, &options)) {
        fprintf(stderr,
                "usage: velmora-render <file> <out.wav> [--seek ms] [--subtune n] [--seconds s]\n");
        return 2;
    }
    std::string input;
    std::string output;
    if (!enter_data_folder(&options, &input, &output)) {
        perror(VELMORA_RUN_DIR);
        return 1;
    }
    Plugin* plugin = start_song(options.input);
    if (!plugin) {
        fprintf(stderr, "velmora-render: no plug-in plays %s\n", options.input);
        return 1;
    }
    // A subtune the song does not have is refused rather than played as the first.
    const int subtunes = plugin->set_position ? std::max(plugin->subtunes, 1) : 1;
    if (options.subtune >= subtunes) {
        fprintf(stderr, "velmora-render: %s has no subtune %d (%d in all, from 0)\n", options.input,
                options.subtune, subtunes);
        if (plugin->close_song)
            plugin->close_song();
        return 1;
    }
    if (options.subtune >= 0 && plugin->set_position && options.subtune < plugin->subtunes)
        plugin->set_position(0, options.subtune);
    if (options.seek_ms != 0 && plugin->set_position)
        plugin->set_position(options.seek_ms, 0);

    const int64_t limit = std::min<int64_t>(byte_limit(plugin, options.seconds), UINT32_MAX - 44);
    std::vector<uint8_t> samples;
    std::vector<uint8_t> buffer(kBufferBytes);
    while (static_cast<int64_t>(samples.size()) < limit) {
        int got = plugin->fill_buffer(buffer.data(), kBufferBytes);
        if (got <= 0)
            break;
        got = std::min<int64_t>({got, kBufferBytes, limit - static_cast<int64_t>(samples.size())});
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    }
    const int rate = plugin->frequency;
    const int channels = plugin->channels;
    const size_t frame_bytes = static_cast<size_t>(channels) * 2;
    samples.resize(samples.size() / frame_bytes * frame_bytes);
    if (plugin->close_song)
        plugin->close_song();

    FILE* out = fopen(options.output, "wb");
    if (!out) {
        perror(options.output);
        return 1;
    }
    const std::vector<uint8_t> header =
        wav_header(rate, channels, static_cast<uint32_t>(samples.size()));
    bool ok = fwrite(header.data(), 1, header.size(), out) == header.size();
    if (!samples.empty())
        ok = ok && fwrite(samples.data(), 1, samples.size(), out) == samples.size();
    ok = (fclose(out) == 0) && ok;
    if (!ok) {
        perror(options.output);
        return 1;
    }
    fprintf(stderr, "velmora-render: %s: %d Hz, %d chn, %zu bytes\n", plugin->name, rate, channels,
            samples.size());
    return 0;
}
