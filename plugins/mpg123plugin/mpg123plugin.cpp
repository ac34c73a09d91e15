// MPEG audio layer 1, 2 and 3 through libmpg123, decoded to signed 16 bits.
#include "plugins/mpg123plugin/mpg123plugin.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "player/id3_reader.h"
#include "player/plugin_helpers.h"

namespace mpg123plugin {

namespace {

constexpr size_t kScratchSize = 1024;
constexpr size_t kReadBufferSize = 64 * 1024;
constexpr int kClockMhz = 300;

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Decoder = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A file read through a stdio buffer of our size (glibc ignores the size
// unless it is given the buffer too).
struct BufferedFile {
    std::vector<char> buffer;  // made with the first file
    std::unique_ptr<FILE, int (*)(FILE*)> stream{nullptr, fclose};  // closed before the buffer goes
};

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

BufferedFile input;  // outlives the decoder reading it
Decoder decoder;
bool song_open = false;

mpg123_ssize_t read_file(void* file, void* buffer, size_t bytes)
{
    FILE* stream = static_cast<FILE*>(file);
    const size_t got = fread(buffer, 1, bytes, stream);
    return got == 0 && ferror(stream) ? -1 : static_cast<mpg123_ssize_t>(got);
}

off_t seek_file(void* file, off_t offset, int whence)
{
    FILE* stream = static_cast<FILE*>(file);
    return fseeko(stream, offset, whence) == 0 ? ftello(stream) : -1;
}

// Opens path on handle through file: the library reads a frame's header and
// its body in two small reads, which the buffer takes in one.
bool open_buffered(mpg123_handle* handle, const char* path, BufferedFile* file)
{
    file->stream.reset(fopen(path, "rb"));
    file->buffer.resize(kReadBufferSize);
    FILE* stream = file->stream.get();
    return stream && setvbuf(stream, file->buffer.data(), _IOFBF, file->buffer.size()) == 0 &&
           mpg123_replace_reader_handle(handle, read_file, seek_file, nullptr) == MPG123_OK &&
           mpg123_open_handle(handle, stream) == MPG123_OK;
}

// Every rate, mono or stereo, signed 16 bits only.
bool allow_only_s16(mpg123_handle* handle)
{
    if (mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK)
            return false;
    return true;
}

// Decodes until the stream announces its format; false when it has none.
bool find_format(mpg123_handle* handle, long* rate, int* channels)
{
    int encoding = 0;
    if (mpg123_getformat(handle, rate, channels, &encoding) == MPG123_OK)
        return true;
    unsigned char scratch[kScratchSize];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(handle, scratch, sizeof scratch, &done);
        if (rc == MPG123_NEW_FORMAT)
            return mpg123_getformat(handle, rate, channels, &encoding) == MPG123_OK;
        if (rc == MPG123_DONE || rc == MPG123_ERR || rc > 0)
            return false;
    }
}

// The samples of the file. An Info/Xing frame with an encoder tag gives the
// exact count at once. Without one the library only guesses the length from
// the file size (tags included) and the first frame's bitrate, so a VBR file
// comes out far off: the frames are then counted. The count runs on a handle
// of its own: a scan of the playing one would change its decoding of a file
// cut short (it drops the gapless trim there).
off_t song_samples(mpg123_handle* playing, const char* path)
{
    long encoder_delay = -1;
    double unused = 0;
    if (mpg123_getstate(playing, MPG123_ENC_DELAY, &encoder_delay, &unused) == MPG123_OK && encoder_delay >= 0)
        return mpg123_length(playing);
    BufferedFile file;
    Decoder counter(mpg123_new(nullptr, nullptr));
    if (!counter || !open_buffered(counter.get(), path, &file) ||
        mpg123_scan(counter.get()) != MPG123_OK)
        return -1;
    return mpg123_length(counter.get());
}

const char* format_label(const char* path)
{
    if (has_extension(path, ".mp3"))
        return "MP3";
    if (has_extension(path, ".mp2"))
        return "MP2";
    return "MP1";
}

int can_handle(const char* name)
{
    return has_extension(name, ".mp3") || has_extension(name, ".mp2") ||
           has_extension(name, ".mp1");
}

void close_song()
{
    decoder.reset();
    input.stream.reset();
    clear_song_info(plugin);
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
    song_open = false;
}

int init_file(const char* path)
{
    plugin.length = -1;
    plugin.subtunes = 1;
    plugin.subtune = 0;

    decoder.reset(mpg123_new(nullptr, nullptr));
    input.stream.reset();
    if (!decoder || !allow_only_s16(decoder.get())) {
        decoder.reset();
        return -1;
    }

    const int n = read_id3_info(path, info_keys, info_values, kMaxInfo - 1);
    info_keys[n] = "Format";
    info_values[n] = format_label(path);
    plugin.info_count = n + 1;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;

    if (!open_buffered(decoder.get(), path, &input)) {
        decoder.reset();
        input.stream.reset();
        return -2;
    }
    long rate = 0;
    int channels = 0;
    if (!find_format(decoder.get(), &rate, &channels) || rate <= 0) {
        decoder.reset();
        input.stream.reset();
        return -3;
    }
    plugin.frequency = static_cast<int>(rate);
    plugin.channels = channels;
    // Unknown (-1) or empty: no length, the song ends with the stream.
    const off_t samples = song_samples(decoder.get(), path);
    plugin.length = samples > 0 ? samples_to_ms(samples, plugin.frequency) : 0;
    song_open = true;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!song_open)
        return 0;
    // Straight into the caller's buffer: a copy less than going through one
    // of our own. The last piece comes together with MPG123_DONE.
    int written = 0;
    while (written < bytes) {
        size_t done = 0;
        mpg123_read(decoder.get(), buf + written, static_cast<size_t>(bytes - written), &done);
        if (done == 0)
            break;
        written += static_cast<int>(done);
    }
    return written;
}

int set_position(int ms, int)
{
    if (!song_open || ms == 0)
        return 0;
    mpg123_frameinfo info;
    if (mpg123_info(decoder.get(), &info) != MPG123_OK)
        return 0;
    const off_t delta = static_cast<off_t>(ms) * info.rate / 1000;
    const off_t here = mpg123_tell(decoder.get());
    off_t target = std::max<off_t>(0, here + delta);
    // Past the end the seek stops at it; the next refill then ends the song.
    const off_t total = mpg123_length(decoder.get());
    if (total > 0 && target > total)
        target = total;
    const off_t landed = mpg123_seek(decoder.get(), target, SEEK_SET);
    if (landed < 0)
        return 0;
    return static_cast<int>((landed - here) * 1000 / info.rate);
}

} // namespace

Plugin* get_plugin()
{
    if (mpg123_init() != MPG123_OK) {
        fprintf(stderr, "mpg123plugin - Init failed.\n");
        exit(-1);
    }
    plugin = Plugin{};
    plugin.name = "mpg123";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.clockfreq = kClockMhz;
    return &plugin;
}

} // namespace mpg123plugin
