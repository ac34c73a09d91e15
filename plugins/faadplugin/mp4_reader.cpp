#include "plugins/faadplugin/mp4_reader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cstdlib>
#include <cstring>

#include "plugins/ttaplugin/ffmpeg_log.h"

namespace {

// No AAC access unit comes near this (6144 bits per channel).
constexpr unsigned kMaxSampleSize = 1u << 20;
constexpr int kIoBufferSize = 4096;

}  // namespace

struct mp4ff_t {
    mp4ff_callback_t* callbacks = nullptr;
    uint64_t position = 0;  // where the callbacks' file stands
    int64_t size = 0;       // of the file; 0 while it is being found
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
};

namespace {

int read_packet(void* opaque, uint8_t* buffer, int size)
{
    mp4ff_t* file = static_cast<mp4ff_t*>(opaque);
    uint32_t got = file->callbacks->read(file->callbacks->user_data, buffer, static_cast<uint32_t>(size));
    file->position += got;
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// Positions past the end are refused: the callbacks may keep only 32 bits.
int64_t seek_to(mp4ff_t* file, int64_t position)
{
    if (position < 0 || (file->size > 0 && position > file->size) || file->callbacks->seek(file->callbacks->user_data, static_cast<uint64_t>(position)) != 0)
        return -1;
    file->position = static_cast<uint64_t>(position);
    return position;
}

int64_t seek_packet(void* opaque, int64_t offset, int whence)
{
    mp4ff_t* file = static_cast<mp4ff_t*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        return seek_to(file, offset);
    case SEEK_CUR:
        return seek_to(file, static_cast<int64_t>(file->position) + offset);
    case SEEK_END:
        return seek_to(file, file->size + offset);
    case AVSEEK_SIZE:
        return file->size;
    default:
        return -1;
    }
}

// The callbacks tell no size: the last position where one byte can be read,
// found by halving. Without it the demuxer searches a broken file for its
// boxes far past the end, for seconds.
int64_t find_size(mp4ff_t* file)
{
    auto readable = [file](int64_t position) {
        uint8_t byte = 0;
        return seek_to(file, position) >= 0 &&
               file->callbacks->read(file->callbacks->user_data, &byte, 1) == 1;
    };
    if (!readable(0))
        return 0;
    int64_t low = 0, high = 1;  // readable at low, not at high
    while (high < (int64_t{1} << 40) && readable(high))
        low = high, high *= 2;
    while (high - low > 1) {
        int64_t middle = low + (high - low) / 2;
        (readable(middle) ? low : high) = middle;
    }
    seek_to(file, 0);
    return low + 1;
}

const AVStream* track_stream(const mp4ff_t* file, int track)
{
    if (!file || track < 0 || track >= static_cast<int>(file->format->nb_streams))
        return nullptr;
    return file->format->streams[track];
}

int32_t meta_text(const mp4ff_t* file, const char* key, char** value)
{
    *value = nullptr;
    const AVDictionaryEntry* entry = file ? av_dict_get(file->format->metadata, key, nullptr, 0) : nullptr;
    if (!entry || !entry->value)
        return 0;
    *value = strdup(entry->value);
    return *value ? 1 : 0;
}

}  // namespace

mp4ff_t* mp4ff_open_read(mp4ff_callback_t* callbacks)
{
    if (!callbacks || !callbacks->read || !callbacks->seek)
        return nullptr;
    route_ffmpeg_log("faadplugin");
    mp4ff_t* file = new mp4ff_t;
    file->callbacks = callbacks;
    file->size = find_size(file);
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    file->io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, file, read_packet, nullptr, seek_packet)
                      : nullptr;
    if (!file->io) {
        av_free(buffer);
        delete file;
        return nullptr;
    }
    file->format = avformat_alloc_context();
    if (!file->format) {
        mp4ff_close(file);
        return nullptr;
    }
    file->format->pb = file->io;
    file->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // One index entry per sample of the sample table, as stored.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "ignore_editlist", "1", 0);
    int result = avformat_open_input(&file->format, nullptr, av_find_input_format("mov"), &options);
    av_dict_free(&options);
    if (result < 0) {  // the context is freed, the I/O is ours
        file->format = nullptr;
        mp4ff_close(file);
        return nullptr;
    }
    return file;
}

void mp4ff_close(mp4ff_t* file)
{
    if (!file)
        return;
    avformat_close_input(&file->format);
    if (file->io) {
        av_freep(&file->io->buffer);
        avio_context_free(&file->io);
    }
    delete file;
}

int32_t mp4ff_total_tracks(const mp4ff_t* file)
{
    return file ? static_cast<int32_t>(file->format->nb_streams) : 0;
}

int32_t mp4ff_get_decoder_config(const mp4ff_t* file, int track, unsigned char** buffer, unsigned* size)
{
    *buffer = nullptr;
    *size = 0;
    const AVStream* stream = track_stream(file, track);
    if (!stream || stream->codecpar->codec_id != AV_CODEC_ID_AAC || stream->codecpar->extradata_size <= 0)
        return -1;
    unsigned length = static_cast<unsigned>(stream->codecpar->extradata_size);
    *buffer = static_cast<unsigned char*>(malloc(length));
    if (!*buffer)
        return -1;
    memcpy(*buffer, stream->codecpar->extradata, length);
    *size = length;
    return 0;
}

int64_t mp4ff_get_track_duration(const mp4ff_t* file, int track)
{
    const AVStream* stream = track_stream(file, track);
    if (!stream || stream->duration == AV_NOPTS_VALUE || stream->time_base.num != 1)
        return -1;
    return stream->duration;
}

int32_t mp4ff_time_scale(const mp4ff_t* file, int track)
{
    const AVStream* stream = track_stream(file, track);
    if (!stream || stream->time_base.num != 1)
        return 0;
    return stream->time_base.den;
}

int32_t mp4ff_num_samples(const mp4ff_t* file, int track)
{
    const AVStream* stream = track_stream(file, track);
    return stream ? avformat_index_get_entries_count(stream) : 0;
}

int32_t mp4ff_read_sample(mp4ff_t* file, int track, int sample, unsigned char** buffer, unsigned* size)
{
    *buffer = nullptr;
    *size = 0;
    AVStream* stream = const_cast<AVStream*>(track_stream(file, track));
    if (!stream || sample < 0 || sample >= avformat_index_get_entries_count(stream))
        return 0;
    const AVIndexEntry* entry = avformat_index_get_entry(stream, sample);
    if (!entry || entry->size <= 0 || static_cast<unsigned>(entry->size) > kMaxSampleSize || entry->pos < 0)
        return 0;
    unsigned length = static_cast<unsigned>(entry->size);
    unsigned char* bytes = static_cast<unsigned char*>(malloc(length));
    if (!bytes)
        return 0;
    if (seek_to(file, entry->pos) < 0 ||
        file->callbacks->read(file->callbacks->user_data, bytes, length) != length) {
        free(bytes);
        return 0;
    }
    file->position += length;
    *buffer = bytes;
    *size = length;
    return 1;
}

int32_t mp4ff_meta_get_title(const mp4ff_t* file, char** value)
{
    return meta_text(file, "title", value);
}

int32_t mp4ff_meta_get_artist(const mp4ff_t* file, char** value)
{
    return meta_text(file, "artist", value);
}

int32_t mp4ff_meta_get_album(const mp4ff_t* file, char** value)
{
    return meta_text(file, "album", value);
}

int32_t mp4ff_meta_get_date(const mp4ff_t* file, char** value)
{
    return meta_text(file, "date", value);
}

int32_t mp4ff_meta_get_track(const mp4ff_t* file, char** value)
{
    return meta_text(file, "track", value);
}
