#include "plugins/faadplugin/faadplugin.h"

#include <neaacdec.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/id3_reader.h"
#include "player/plugin_helpers.h"
#include "plugins/faadplugin/adts.h"
#include "plugins/faadplugin/mp4_reader.h"

namespace faadplugin {

namespace {

constexpr int kStreamBufferSize = 1536;

// The raw stream's window on the file.
struct StreamBuffer {
    int32_t bytes_in_buffer;
    int32_t bytes_consumed;  // dropped by the next refill
    int32_t file_offset;     // file position of buffer[0]
    unsigned char* buffer;
    bool at_eof;
    FILE* file;
};

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

bool mp4 = false;
NeAACDecHandle decoder = nullptr;
const unsigned char* block = nullptr;  // the last decode's samples, owned by the decoder
int block_bytes = 0;
int block_position = 0;
bool playing = false;

StreamBuffer stream;
int tag_size = 0;
int bitrate = 0;  // kbit/s
bool adts_stream = false;
unsigned char first_header[adts::kCheckedBytes];
const unsigned char* resync_like = nullptr;  // first_header once the scan found a frame

FILE* mp4_file = nullptr;
mp4ff_callback_t* callbacks = nullptr;
mp4ff_t* mp4_handle = nullptr;
int track = -1;
int sample_index = 0;
int sample_count = 0;

void add_info(int& n, const char* key, const std::string& value)
{
    info_keys[n] = key;
    info_values[n] = value;
    ++n;
}

// Drops the consumed bytes, reads as many behind the rest, and ends the
// stream at a trailing ID3v1, Lyrics3 or APE tag.
void fill_aac_buffer(StreamBuffer& s)
{
    if (s.bytes_consumed <= 0)
        return;
    if (s.bytes_in_buffer > 0)
        memmove(s.buffer, s.buffer + s.bytes_consumed, static_cast<size_t>(s.bytes_in_buffer));
    if (!s.at_eof) {
        size_t got = fread(s.buffer + s.bytes_in_buffer, 1, static_cast<size_t>(s.bytes_consumed), s.file);
        if (got != static_cast<size_t>(s.bytes_consumed))
            s.at_eof = true;
        s.bytes_in_buffer += static_cast<int32_t>(got);
    }
    s.bytes_consumed = 0;
    const char* start = reinterpret_cast<const char*>(s.buffer);
    if ((s.bytes_in_buffer > 3 && memcmp(start, "TAG", 3) == 0) ||
        (s.bytes_in_buffer > 11 && memcmp(start, "LYRICSBEGIN", 11) == 0) ||
        (s.bytes_in_buffer > 8 && memcmp(start, "APETAGEX", 8) == 0))
        s.bytes_in_buffer = 0;
}

void drop_bytes(StreamBuffer& s, int n)
{
    s.bytes_in_buffer -= n;
    s.file_offset += n;
    s.bytes_consumed = n;
    fill_aac_buffer(s);
}

// Reads a fresh window at the file's current position.
void read_window(StreamBuffer& s)
{
    size_t got = fread(s.buffer, 1, kStreamBufferSize, s.file);
    s.bytes_in_buffer = static_cast<int32_t>(got);
    s.bytes_consumed = 0;
    s.at_eof = got < static_cast<size_t>(kStreamBufferSize);
}

bool starts_with(const StreamBuffer& s, const char* text)
{
    size_t n = strlen(text);
    return s.bytes_in_buffer >= static_cast<int32_t>(n) && memcmp(s.buffer, text, n) == 0;
}

// Drops `count` bytes across refills, or all to the end of the data.
void skip(StreamBuffer& s, int count)
{
    // An empty buffer is the end of the data (or of the audio, at a tag trailer).
    while (count > 0 && s.bytes_in_buffer > 0) {
        int n = count < s.bytes_in_buffer ? count : s.bytes_in_buffer;
        drop_bytes(s, n);
        count -= n;
    }
}

// Drops bytes up to the next frame header after the buffer's first byte, of
// the same stream as `like` when that is not null; false at the end of the data.
bool resync(StreamBuffer& s, const unsigned char* like)
{
    for (int from = 1;; from = 0) {
        int at = s.bytes_in_buffer > from ? adts::find_frame(s.buffer + from, s.bytes_in_buffer - from, like) : -1;
        if (at >= 0) {
            drop_bytes(s, from + at);
            return true;
        }
        // The last bytes may begin a header: they stay for the next look.
        int keep = adts::kCheckedBytes - 1;
        if (s.at_eof || s.bytes_in_buffer <= keep) {
            skip(s, s.bytes_in_buffer);
            return false;
        }
        drop_bytes(s, s.bytes_in_buffer - keep);
    }
}

// The ADTS frames from the buffer's place to the end: their count (the
// result), length in seconds and bitrate. Damaged data between frames is
// passed over up to the next header of the same stream as the first frame,
// which `first` receives.
int adts_parse(StreamBuffer& s, int& kbits, float& seconds, unsigned char (&first)[adts::kCheckedBytes])
{
    int frames = 0;
    long total = 0;
    int rate = 0;
    for (;;) {
        fill_aac_buffer(s);
        if (s.bytes_in_buffer < 8)
            break;
        if (!adts::is_frame_header(s.buffer)) {
            if (!resync(s, frames > 0 ? first : nullptr))
                break;
            continue;
        }
        int length = adts::frame_length(s.buffer);
        if (frames == 0) {
            rate = adts::sample_rate(s.buffer);
            memcpy(first, s.buffer, sizeof first);
        }
        total += length;
        // A frame cut off by the end of the file is not counted.
        if (length > s.bytes_in_buffer && s.at_eof)
            break;
        skip(s, length);
        ++frames;
    }
    adts::Summary summary = adts::summarize(frames, total, rate);
    kbits = summary.bitrate;
    seconds = summary.seconds;
    return frames;
}

void close_decoder()
{
    if (decoder)
        NeAACDecClose(decoder);
    decoder = nullptr;
}

void close_song()
{
    close_decoder();
    // Each handle is cleared once released: a failed start of either kind
    // leaves some open, and close may run any number of times.
    mp4ff_close(mp4_handle);
    mp4_handle = nullptr;
    free(callbacks);
    callbacks = nullptr;
    if (mp4_file)
        fclose(mp4_file);
    mp4_file = nullptr;
    sample_index = 0;
    if (stream.file)
        fclose(stream.file);
    stream.file = nullptr;
    free(stream.buffer);
    stream.buffer = nullptr;
    stream.bytes_in_buffer = 0;
    block = nullptr;
    block_bytes = block_position = 0;
    clear_song_info(plugin);
    plugin.length = 0;
    playing = false;
}

// Copies what the decoded block still holds, up to `wanted` bytes.
int take_block(uint8_t* out, int wanted)
{
    int n = block_bytes - block_position;
    if (n > wanted)
        n = wanted;
    if (n > 0)
        memcpy(out, block + block_position, static_cast<size_t>(n));
    block_position += n;
    return n;
}

enum class Decoded { samples, end, error };

// Decodes raw frames until one gives samples, which become the block.
Decoded decode_raw_frame()
{
    block = nullptr;
    block_bytes = block_position = 0;
    for (;;) {
        if (stream.bytes_in_buffer <= 0)
            return Decoded::end;
        NeAACDecFrameInfo frame;
        void* samples =
            NeAACDecDecode(decoder, &frame, stream.buffer, static_cast<unsigned long>(stream.bytes_in_buffer));
        if (frame.error != 0) {
            fprintf(stderr, "faadplugin:fill_buffer - Error: %s\n", NeAACDecGetErrorMessage(frame.error));
            // An ADTS stream goes on at the next frame.
            if (!adts_stream || !resync(stream, resync_like))
                return Decoded::error;
            continue;
        }
        int consumed = static_cast<int>(frame.bytesconsumed);
        if (consumed > stream.bytes_in_buffer)
            consumed = stream.bytes_in_buffer;
        // A decode that takes no bytes and gives no samples would repeat forever.
        if (consumed == 0 && (!samples || frame.samples == 0))
            return Decoded::error;
        drop_bytes(stream, consumed);
        if (samples && frame.samples > 0) {
            block = static_cast<const unsigned char*>(samples);
            block_bytes = static_cast<int>(frame.samples) * 2;
            return Decoded::samples;
        }
        if (stream.at_eof && stream.bytes_in_buffer <= 0)
            return Decoded::end;
    }
}

int fill_buffer(uint8_t* buf, int bytes)
{
    if (!playing)
        return 0;
    int written = 0;
    for (;;) {
        written += take_block(buf + written, bytes - written);
        if (written == bytes)
            return bytes;
        Decoded result = decode_raw_frame();
        if (result == Decoded::error)
            playing = false;
        if (result != Decoded::samples)
            return written;
    }
}

// Ends the MP4 song; the bytes this call copied still play.
int end_mp4(int written)
{
    playing = false;
    return written;
}

int fill_buffer_mp4(uint8_t* buf, int bytes)
{
    if (sample_index >= sample_count || !playing)
        return end_mp4(0);
    int written = 0;
    for (;;) {
        written += take_block(buf + written, bytes - written);
        if (written == bytes)
            return bytes;
        block = nullptr;
        block_bytes = block_position = 0;
        while (block_bytes == 0) {
            if (sample_index >= sample_count)
                return end_mp4(written);
            unsigned char* sample = nullptr;
            unsigned size = 0;
            if (!mp4ff_read_sample(mp4_handle, track, sample_index, &sample, &size)) {
                fprintf(stderr, "Reading from MP4 file failed.\n");
                return end_mp4(written);
            }
            ++sample_index;
            NeAACDecFrameInfo frame;
            void* samples = NeAACDecDecode(decoder, &frame, sample, size);
            free(sample);
            // The container frames each sample: a damaged one is passed over.
            if (frame.error != 0) {
                fprintf(stderr, "faadplugin:fill_buffer - Error: %s, skipping sample %d\n",
                        NeAACDecGetErrorMessage(frame.error), sample_index - 1);
                continue;
            }
            if (samples && frame.samples > 0) {
                block = static_cast<const unsigned char*>(samples);
                block_bytes = static_cast<int>(frame.samples) * 2;
            }
        }
    }
}

// The decoder reports a multichannel stream's own count, but with down-mixing
// on it puts out two.
int output_channels(unsigned char reported)
{
    return reported > 2 ? 2 : reported;
}

void configure_decoder(bool raw)
{
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder);
    if (raw) {
        config->defObjectType = LC;
        config->useOldADTSFormat = 0;
    }
    config->outputFormat = FAAD_FMT_16BIT;
    config->downMatrix = 1;
    NeAACDecSetConfiguration(decoder, config);
}

void skip_id3v2()
{
    if (!starts_with(stream, "ID3") || stream.bytes_in_buffer < 10)
        return;
    tag_size = adts::id3v2_size(stream.buffer);
    skip(stream, tag_size);
}

int init_raw(const char* path)
{
    stream = StreamBuffer{};
    bitrate = 0;  // a stream without a header cannot seek
    stream.file = fopen(path, "rb");
    if (!stream.file) {
        fprintf(stderr, "faadplugin:init_file - Error opening file: %s\n", path);
        return -1;
    }
    fseek(stream.file, 0, SEEK_END);
    long file_size = ftell(stream.file);
    fseek(stream.file, 0, SEEK_SET);
    stream.buffer = static_cast<unsigned char*>(malloc(kStreamBufferSize));
    if (!stream.buffer) {
        fprintf(stderr, "faadplugin:init_file - Memory allocation error\n");
        return -1;
    }
    read_window(stream);
    tag_size = 0;
    skip_id3v2();

    int n = read_id3_info(path, info_keys, info_values, 4);
    add_info(n, "Format", has_extension(path, ".aac") ? "AAC" : "MP4");
    plugin.info_count = n;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;

    decoder = NeAACDecOpen();
    if (!decoder) {
        fprintf(stderr, "faadplugin:init_file - Error initializing decoder library.\n");
        close_song();
        return -1;
    }
    configure_decoder(true);

    bool has_header = true;
    adts_stream = stream.bytes_in_buffer >= 2 && adts::is_sync(stream.buffer);
    resync_like = nullptr;
    if (adts_stream) {
        float seconds = 0;
        if (adts_parse(stream, bitrate, seconds, first_header) > 0)
            resync_like = first_header;
        fseek(stream.file, tag_size, SEEK_SET);
        read_window(stream);
        stream.file_offset = tag_size;
        plugin.length = static_cast<int>(seconds * 1000);
    } else if (starts_with(stream, "ADIF") && stream.bytes_in_buffer >= 17) {
        int bits = adts::adif_bitrate(stream.buffer);
        plugin.length = adts::adif_length_ms(file_size, bits);
        bitrate = static_cast<int>(static_cast<float>(bits) / 1000.0f + 0.5f);
    } else {
        has_header = false;
    }
    fill_aac_buffer(stream);

    unsigned long rate = 0;
    unsigned char channels = 0;
    long header = NeAACDecInit(decoder, stream.buffer, static_cast<unsigned long>(stream.bytes_in_buffer),
                               &rate, &channels);
    if (header < 0 || rate == 0 || channels == 0) {
        fprintf(stderr, "faadplugin:init_file - Error initializing decoder library.\n");
        close_song();
        return -1;
    }
    if (header > stream.bytes_in_buffer)
        header = stream.bytes_in_buffer;
    drop_bytes(stream, static_cast<int>(header));
    plugin.channels = output_channels(channels);
    plugin.frequency = static_cast<int>(rate);
    block = nullptr;
    block_bytes = block_position = 0;
    // Without a header the decoder takes any bytes: a stream whose first frame
    // does not decode is no AAC, and its start fails.
    if (!has_header && decode_raw_frame() != Decoded::samples) {
        fprintf(stderr, "faadplugin:init_file - Error initializing decoder library.\n");
        close_song();
        return -1;
    }
    playing = true;
    return 0;
}

uint32_t read_callback(void* user_data, void* buffer, uint32_t count)
{
    return static_cast<uint32_t>(fread(buffer, 1, count, static_cast<FILE*>(user_data)));
}

uint32_t seek_callback(void* user_data, uint64_t position)
{
    return static_cast<uint32_t>(fseek(static_cast<FILE*>(user_data), static_cast<long>(position & 0xFFFFFFFFu), SEEK_SET));
}

// The first track whose decoder configuration is AAC the decoder plays; -1 none.
int get_aac_track(mp4ff_t* handle)
{
    int count = mp4ff_total_tracks(handle);
    for (int i = 0; i < count; ++i) {
        unsigned char* config = nullptr;
        unsigned size = 0;
        mp4ff_get_decoder_config(handle, i, &config, &size);
        if (!config)
            continue;
        mp4AudioSpecificConfig scratch;
        char result = NeAACDecAudioSpecificConfig(config, size, &scratch);
        free(config);
        if (result >= 0)
            return i;
    }
    return -1;
}

void mp4_song_info(const char* path)
{
    int n = 0;
    static int32_t (*const getters[])(const mp4ff_t*, char**) = {
        mp4ff_meta_get_title, mp4ff_meta_get_artist, mp4ff_meta_get_album, mp4ff_meta_get_date};
    static const char* const labels[] = {"Title", "Artist", "Album", "Date"};
    for (int i = 0; i < 4; ++i) {
        char* text = nullptr;
        if (getters[i](mp4_handle, &text) && text)
            add_info(n, labels[i], text);
        free(text);
    }
    if (n == 0)
        add_info(n, "File", after_last_slash(path));
    plugin.info_count = n;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
}

int init_mp4(const char* path)
{
    callbacks = static_cast<mp4ff_callback_t*>(calloc(1, sizeof(mp4ff_callback_t)));
    if (!callbacks)
        return -7;
    mp4_file = fopen(path, "rb");
    if (!mp4_file)
        return -8;
    callbacks->read = read_callback;
    callbacks->seek = seek_callback;
    callbacks->user_data = mp4_file;
    decoder = NeAACDecOpen();
    if (!decoder)
        return -9;
    configure_decoder(false);
    mp4_handle = mp4ff_open_read(callbacks);
    if (!mp4_handle)
        return -10;
    track = get_aac_track(mp4_handle);
    if (track < 0) {
        close_song();
        return -11;
    }
    unsigned char* config = nullptr;
    unsigned size = 0;
    mp4ff_get_decoder_config(mp4_handle, track, &config, &size);
    unsigned long rate = 0;
    unsigned char channels = 0;
    if (!config || NeAACDecInit2(decoder, config, size, &rate, &channels) < 0 || rate == 0 || channels == 0) {
        free(config);
        close_song();
        return -12;
    }
    free(config);
    // The decoder's figures: a mono track comes out as stereo, an HE-AAC
    // track at twice the configured rate, 5.1 mixed down to two.
    plugin.channels = output_channels(channels);
    plugin.frequency = static_cast<int>(rate);
    const int32_t scale = mp4ff_time_scale(mp4_handle, track);
    const int64_t duration = mp4ff_get_track_duration(mp4_handle, track);
    plugin.length = scale > 0 && duration >= 0 ? samples_to_ms(duration, scale) : -1;
    mp4_song_info(path);
    sample_index = 0;
    sample_count = mp4ff_num_samples(mp4_handle, track);
    playing = true;
    block = nullptr;
    block_bytes = block_position = 0;
    return 1;
}

int init_file(const char* path)
{
    close_song();
    plugin.clockfreq = 336;
    playing = false;
    mp4 = false;
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    unsigned char head[8] = {};
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    if (got == sizeof head && memcmp(head + 4, "ftyp", 4) == 0) {
        mp4 = true;
        plugin.fill_buffer = fill_buffer_mp4;
        return init_mp4(path);
    }
    plugin.fill_buffer = fill_buffer;
    return init_raw(path);
}

int set_position(int ms, int /*subtune*/)
{
    if (!playing || ms == 0 || mp4 || bitrate <= 0)
        return 0;
    int step = static_cast<int>(bitrate * 1024.0 * ms / 8000);
    // The file is read a window ahead of the decoder: the jump starts there,
    // and the move is told from the decoder's place to its new one.
    long from = stream.file_offset;
    long before = ftell(stream.file);
    if (step < 0 && before - tag_size < -static_cast<long>(step))
        fseek(stream.file, tag_size, SEEK_SET);
    else
        fseek(stream.file, step, SEEK_CUR);
    stream.file_offset = static_cast<int32_t>(ftell(stream.file));
    read_window(stream);
    int sync = adts::find_sync(stream.buffer, stream.bytes_in_buffer);
    if (sync > 0)
        drop_bytes(stream, sync);
    block = nullptr;
    block_bytes = block_position = 0;
    return static_cast<int>((stream.file_offset - from) * 8000.0 / (bitrate * 1024.0));
}

int can_handle(const char* name)
{
    return has_extension(name, ".aac") || has_extension(name, ".mp4") || has_extension(name, ".m4a");
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "FAAD";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.subtunes = 1;
    plugin.subtune = 0;
    return &plugin;
}

}  // namespace faadplugin
