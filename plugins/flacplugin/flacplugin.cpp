#include "plugins/flacplugin/flacplugin.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "plugins/flacplugin/sample_scaling.h"
#include "player/plugin_helpers.h"
#include "plugins/vorbisplugin/vorbis_comments.h"

namespace flacplugin {

namespace {

// Sample values held when the stream announces no maximum block size.
constexpr int kDefaultCapacity = 65536;

struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const
    {
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
};
struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain* chain) const { FLAC__metadata_chain_delete(chain); }
};
struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator* it) const { FLAC__metadata_iterator_delete(it); }
};
using Decoder = std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter>;
using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

Decoder decoder;
std::unique_ptr<int16_t[]> samples;  // one decoded frame, interleaved
int capacity = 0;                    // values samples holds
int buffer_fill = 0;                 // bytes of the frame in samples
int read_position = 0;               // bytes of it already handed out
int64_t current_sample = 0;          // per-channel number of the next sample handed out
int64_t total_samples = 0;
// The stream's own format as played: the player may rewrite the record's
// channels and frequency when the device gives another.
int decoded_channels = 0;
int decoded_rate = 0;
bool song_open = false;

FLAC__StreamDecoderWriteStatus write_callback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const channel_data[], void*)
{
    int block = static_cast<int>(frame->header.blocksize);
    int count = decoded_channels * block;
    if (count > capacity) {
        fprintf(stderr, "flacplugin:write_callback - To big block!\n");
        buffer_fill = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    int bits = static_cast<int>(frame->header.bits_per_sample);
    // A frame may carry fewer channels than the stream: repeat its first.
    const FLAC__int32* left = channel_data[0];
    const FLAC__int32* right = frame->header.channels > 1 ? channel_data[1] : channel_data[0];
    int16_t* out = samples.get();
    if (decoded_channels == 2) {
        for (int i = 0; i < block; ++i) {
            *out++ = scale_to_16(left[i], bits);
            *out++ = scale_to_16(right[i], bits);
        }
    } else {
        for (int i = 0; i < block; ++i)
            *out++ = scale_to_16(left[i], bits);
    }
    buffer_fill = count * 2;
    read_position = 0;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata_callback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {}

void error_callback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    fprintf(stderr, "flacplugin:error_callback - libFLAC error\n");
}

// Stream information and comments through the metadata chain.
bool read_metadata(const char* path, int& max_block)
{
    Chain chain(FLAC__metadata_chain_new());
    if (!chain || !FLAC__metadata_chain_read(chain.get(), path))
        return false;
    Iterator it(FLAC__metadata_iterator_new());
    if (!it)
        return false;
    FLAC__metadata_iterator_init(it.get(), chain.get());

    vorbis_comments::CommentSlots slots;
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it.get());
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
            const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
            max_block = static_cast<int>(info.max_blocksize);
            plugin.channels = static_cast<int>(info.channels);
            plugin.frequency = static_cast<int>(info.sample_rate);
            total_samples = static_cast<int64_t>(info.total_samples);
        } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
            for (uint32_t i = 0; i < comments.num_comments; ++i) {
                const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
                if (entry.entry)
                    vorbis_comments::add_comment(slots, reinterpret_cast<const char*>(entry.entry),
                                                 entry.length);
            }
        }
    } while (FLAC__metadata_iterator_next(it.get()));

    plugin.info_count = vorbis_comments::build_info(slots, path, "FLAC", info_keys, info_values);
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    return true;
}

void close_song()
{
    decoder.reset();
    samples.reset();
    capacity = buffer_fill = read_position = 0;
    current_sample = total_samples = 0;
    clear_song_info(plugin);
    plugin.length = 0;
    song_open = false;
}

int fail_start(const char* message, const char* path)
{
    fprintf(stderr, message, path);
    close_song();
    return -1;
}

int init_file(const char* path)
{
    close_song();
    plugin.clockfreq = 420;
    plugin.channels = plugin.frequency = 0;

    decoder.reset(FLAC__stream_decoder_new());
    if (!decoder)
        return fail_start("flacplugin:init_file - Couldn't create decoder for %s\n", path);
    if (FLAC__stream_decoder_init_file(decoder.get(), path, write_callback, metadata_callback,
                                       error_callback, nullptr) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return fail_start("flacplugin:init_file - Couldn't open file: %s\n", path);

    int max_block = 0;
    if (!read_metadata(path, max_block))
        return fail_start("flacplugin:init_file - Couldn't read metadata: %s\n", path);
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()))
        return fail_start("flacplugin:init_file - Couldn't read stream: %s\n", path);

    if (total_samples == 0)
        total_samples = static_cast<int64_t>(FLAC__stream_decoder_get_total_samples(decoder.get()));
    if (plugin.channels == 0)
        plugin.channels = static_cast<int>(FLAC__stream_decoder_get_channels(decoder.get()));
    if (plugin.frequency == 0)
        plugin.frequency = static_cast<int>(FLAC__stream_decoder_get_sample_rate(decoder.get()));
    if (plugin.channels > 2 || plugin.channels == 0)
        plugin.channels = 2;
    if (plugin.frequency == 0)
        plugin.frequency = 44100;
    decoded_channels = plugin.channels;
    decoded_rate = plugin.frequency;
    plugin.length = samples_to_ms(total_samples, decoded_rate);

    capacity = decoded_channels * max_block;
    if (capacity == 0)
        capacity = kDefaultCapacity;
    samples.reset(new (std::nothrow) int16_t[capacity]);
    if (!samples) {
        fprintf(stderr, "Cannot allocate memory\n");
        close_song();
        return -1;
    }
    song_open = true;
    return 0;
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!song_open)
        return 0;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(samples.get());
    int written = 0;
    for (;;) {
        int left = buffer_fill - read_position;
        int missing = bytes - written;
        if (left >= missing) {
            memcpy(buf + written, frame + read_position, missing);
            read_position += missing;
            written = bytes;
            break;
        }
        memcpy(buf + written, frame + read_position, left);
        written += left;
        buffer_fill = read_position = 0;
        // A failed step ends the song; what this call copied still plays.
        if (!FLAC__stream_decoder_process_single(decoder.get())) {
            song_open = false;
            break;
        }
        if (buffer_fill == 0)
            break;
    }
    current_sample += written / (decoded_channels * 2);
    return written;
}

int set_position(int ms, int /*subtune*/)
{
    if (!song_open || ms == 0)
        return 0;
    int64_t delta = static_cast<int64_t>(decoded_rate) * ms / 1000;
    if (current_sample + delta < 0)
        delta = -current_sample;
    // Past the end the seek stops at it; the next refill then ends the song.
    if (total_samples > 0 && current_sample + delta > total_samples)
        delta = total_samples - current_sample;
    current_sample += delta;
    // The seek hands the frame holding the target to write_callback, from
    // the target on, so the old frame is dropped first.
    buffer_fill = read_position = 0;
    if (!FLAC__stream_decoder_seek_absolute(decoder.get(), static_cast<FLAC__uint64>(current_sample)))
        song_open = false;
    return static_cast<int>(delta * 1000 / decoded_rate);
}

int can_handle(const char* name)
{
    return has_extension(name, ".flac");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "FLAC";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    plugin.clockfreq = 420;
    return &plugin;
}

}  // namespace flacplugin
