#include "plugins/vorbisplugin/vorbisplugin.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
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
int output_channels = 0;           // the first link's count, at most two
std::vector<char> link_frames;     // one read of a link whose count differs from the output's
std::vector<char> folded;          // its frames in the output's count, not yet handed out
size_t folded_read = 0;

// Channels of the link the last read came from (the first before any read).
int link_channels()
{
    vorbis_info* info = ov_info(stream.get(), current_section);
    return info ? info->channels : output_channels;
}

// Front left and front right in the Vorbis channel order for 3..8 channels.
int front_right_index(int channels)
{
    return channels == 4 ? 1 : 2;
}

int16_t sample_at(const char* frame, int channel)
{
    int16_t value;
    memcpy(&value, frame + channel * 2, 2);
    return value;
}

// link_frames, frames of `channels`, into folded: a mono link on both sides
// of a stereo output, the front pair of a wider one, its mean for mono.
void fold_link_frames(int channels)
{
    const size_t frame_bytes = static_cast<size_t>(channels) * 2;
    const size_t frames = link_frames.size() / frame_bytes;
    const int right = channels == 1 ? 0 : channels == 2 ? 1 : front_right_index(channels);
    folded.resize(frames * output_channels * 2);
    folded_read = 0;
    char* out = folded.data();
    for (size_t i = 0; i < frames; ++i) {
        const char* frame = link_frames.data() + i * frame_bytes;
        const int16_t l = sample_at(frame, 0);
        const int16_t r = sample_at(frame, right);
        if (output_channels == 2) {
            memcpy(out, &l, 2);
            memcpy(out + 2, &r, 2);
            out += 4;
        } else {
            const int16_t mean = static_cast<int16_t>((l + r) >> 1);
            memcpy(out, &mean, 2);
            out += 2;
        }
    }
}

long take_folded(char* buf, int bytes)
{
    const size_t count = std::min(folded.size() - folded_read, static_cast<size_t>(bytes));
    memcpy(buf, folded.data() + folded_read, count);
    folded_read += count;
    return static_cast<long>(count);
}

// One ov_read into buf in the output's channel count. A link of that count
// decodes straight into buf; any other goes through link_frames and folded.
long read_output(char* buf, int bytes)
{
    if (folded_read < folded.size())
        return take_folded(buf, bytes);
    const int expected = link_channels();
    long got;
    if (expected == output_channels) {
        got = ov_read(stream.get(), buf, bytes, &current_section);
        if (got <= 0 || link_channels() == output_channels)
            return got;
        link_frames.assign(buf, buf + got);  // the read began a link of another count
    } else {
        const int frames = bytes / (output_channels * 2);
        link_frames.resize(static_cast<size_t>(frames) * expected * 2);
        got = ov_read(stream.get(), link_frames.data(), static_cast<int>(link_frames.size()),
                      &current_section);
        if (got <= 0)
            return got;
        link_frames.resize(static_cast<size_t>(got));
    }
    fold_link_frames(link_channels());
    return take_folded(buf, bytes);
}

void drop_folded()
{
    folded.clear();
    folded_read = 0;
}

void collect_comments(const char* path)
{
    vorbis_comment* comments = ov_comment(stream.get(), -1);
    int count = comments ? comments->comments : 0;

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
    drop_folded();
    link_frames.clear();
    song_open = false;
    plugin.length = 0;
    current_section = 0;
    output_channels = 0;
}

int init_file(const char* path)
{
    close_song();
    plugin.clockfreq = 336;

    input.reset(fopen(path, "rb"));
    if (!input || !stream.Open(input.get())) {
        fprintf(stderr, "vorbisplugin::init_file - Couldn't open file\n");
        close_song();
        return -1;
    }

    // Tremor may leave a chain of several links on its last one: play it
    // from the first, in the first link's channel count.
    if (ov_streams(stream.get()) > 1)
        ov_raw_seek(stream.get(), 0);
    vorbis_info* info = ov_info(stream.get(), 0);
    output_channels = info->channels > 2 ? 2 : info->channels;
    plugin.channels = output_channels;
    plugin.frequency = static_cast<int>(info->rate);
    plugin.length = samples_to_ms(ov_pcm_total(stream.get(), -1), plugin.frequency);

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
    drop_folded();
    return static_cast<int>(ov_time_tell(stream.get()) - now);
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
