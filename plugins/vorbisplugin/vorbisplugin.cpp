#include "plugins/vorbisplugin/vorbisplugin.h"

#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "player/plugin_helpers.h"
#include "plugins/vorbisplugin/vorbis_comments.h"

namespace vorbisplugin {

namespace {

// Consecutive failed reads after which a stream counts as broken.
constexpr int kMaxReadErrors = 32;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The Tremor stream over a file that stays ours: with no close callback,
// Tremor never closes it, so a stream that fails to open leaves the file to
// its one holder.
class VorbisStream {
public:
    VorbisStream() { memset(&vf_, 0, sizeof vf_); }
    ~VorbisStream() { Clear(); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    bool Open(FILE* file)
    {
        static const ov_callbacks kCallbacks = {read_stdio, seek_stdio, nullptr, tell_stdio};
        Clear();
        if (ov_open_callbacks(file, &vf_, nullptr, 0, kCallbacks) < 0) {
            ov_clear(&vf_);
            return false;
        }
        open_ = true;
        return true;
    }
    void Clear()
    {
        if (open_)
            ov_clear(&vf_);
        memset(&vf_, 0, sizeof vf_);
        open_ = false;
    }
    OggVorbis_File* get() { return &vf_; }

private:
    static size_t read_stdio(void* ptr, size_t size, size_t count, void* file)
    {
        return fread(ptr, size, count, static_cast<FILE*>(file));
    }
    static int seek_stdio(void* file, ogg_int64_t offset, int whence)
    {
        return fseeko(static_cast<FILE*>(file), offset, whence);
    }
    static long tell_stdio(void* file) { return ftell(static_cast<FILE*>(file)); }

    OggVorbis_File vf_;
    bool open_ = false;
};

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

VorbisStream stream;
FileHandle input;
int current_section = 0;
bool song_open = false;
int stream_channels = 0;          // channels in the stream; the output keeps two
std::vector<char> surround_frames; // decoded frames of a stream of more than two channels

// Front left and front right in the Vorbis channel order for 3..8 channels.
int front_right_index(int channels)
{
    return channels == 4 ? 1 : 2;
}

// One ov_read into buf, keeping only the front pair of a surround stream.
long read_output(char* buf, int bytes)
{
    if (stream_channels <= 2)
        return ov_read(stream.get(), buf, bytes, &current_section);

    int frame_bytes = stream_channels * 2;
    int frames = bytes / 4;
    surround_frames.resize(static_cast<size_t>(frames) * frame_bytes);
    long got = ov_read(stream.get(), surround_frames.data(), frames * frame_bytes, &current_section);
    if (got <= 0)
        return got;
    int right = front_right_index(stream_channels) * 2;
    long got_frames = got / frame_bytes;
    for (long i = 0; i < got_frames; ++i) {
        const char* frame = surround_frames.data() + i * frame_bytes;
        memcpy(buf + i * 4, frame, 2);
        memcpy(buf + i * 4 + 2, frame + right, 2);
    }
    return got_frames * 4;
}

void collect_comments(const char* path)
{
    vorbis_comment* comments = ov_comment(stream.get(), -1);
    int count = comments ? comments->comments : 0;
    fprintf(stderr, "vorbisplugin::init_file - Comments found: %d\n", count);

    vorbis_comments::CommentSlots slots;
    for (int i = 0; i < count; ++i)
        if (comments->user_comments[i])
            vorbis_comments::add_comment(slots, comments->user_comments[i],
                                         static_cast<size_t>(comments->comment_lengths[i]));
    if (!slots.artist.empty())
        slots.artist += ' ';
    plugin.info_count = vorbis_comments::build_info(slots, path, "OGG", info_keys, info_values);
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
}

void close_song()
{
    stream.Clear();
    input.reset();
    clear_song_info(plugin);
    surround_frames.clear();
    song_open = false;
    plugin.length = 0;
    current_section = 0;
    stream_channels = 0;
}

int init_file(const char* path)
{
    close_song();
    plugin.clockfreq = 336;
    fprintf(stderr, "vorbisplugin::init_file - Opening file\n");

    input.reset(fopen(path, "rb"));
    if (!input || !stream.Open(input.get())) {
        fprintf(stderr, "vorbisplugin::init_file - Couldn't open file\n");
        close_song();
        return -1;
    }
    fprintf(stderr, "vorbisplugin::init_file - File ok!\n");

    vorbis_info* info = ov_info(stream.get(), -1);
    stream_channels = info->channels;
    plugin.channels = stream_channels > 2 ? 2 : stream_channels;
    plugin.frequency = static_cast<int>(info->rate);
    plugin.length = static_cast<int>(static_cast<double>(ov_pcm_total(stream.get(), -1)) * 1000 /
                                     plugin.frequency);
    fprintf(stderr, "vorbisplugin::init_file - %d chn, %d rate, %d len\n", plugin.channels,
            plugin.frequency, plugin.length);

    collect_comments(path);
    song_open = true;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!song_open)
        return 0;
    char* out = reinterpret_cast<char*>(buf);
    int written = 0;
    int errors = 0;
    while (written < bytes) {
        long got = read_output(out + written, bytes - written);
        if (got > 0) {
            written += static_cast<int>(got);
            errors = 0;
        } else if (got < 0) {
            printf("vorbisplugin:fill_buffer - Error %ld\n", got);
            if (++errors >= kMaxReadErrors) {
                song_open = false;
                break;
            }
        } else {
            song_open = false;
            plugin.length = 0;
            break;
        }
    }
    return written;
}

int set_position(int ms, int /*subtune*/)
{
    if (!song_open || ms == 0)
        return 0;
    ogg_int64_t now = ov_time_tell(stream.get());
    ogg_int64_t target = (ms < 0 && now < -ms) ? 0 : now + ms;
    if (ov_time_seek(stream.get(), target) != 0)
        return 0;
    return static_cast<int>(target - now);
}

int can_handle(const char* name)
{
    return has_extension(name, ".ogg");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "Vorbis";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    plugin.clockfreq = 336;
    return &plugin;
}

}  // namespace vorbisplugin
