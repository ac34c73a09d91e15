#include "plugins/vgmstreamplugin/vgmstream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/ttaplugin/av_audio.h"
#include "plugins/ttaplugin/ffmpeg_log.h"
#include "plugins/vgmstreamplugin/stream_header.h"

const StreamFormat kStreamFormats[] = {
    {"adx", "adx"},     {"aix", "aix"},      {"ads", "ads,ss2"}, {"ast", "ast"},
    {"brstm", "brstm"}, {"bfstm", "bfstm,bcstm"}, {"genh", "genh"}, {"hca", "hca"},
    {"msf", "msf"},     {"mtaf", "mtaf"},    {"musx", "musx"},   {"svag", "svag"},
    {"xvag", "xvag"},   {"fsb", "fsb"},      {"thp", "thp"},     {"xa", "xa"},
    {"vag", "vag"},     {"kvag", "vag"},     {"vpk", "vpk"},     {"rsd", "rsd"},
    {"mca", "mca"},     {"aax", "aax"},      {"apm", "apm"},     {"dcstr", "str"},
    {nullptr, nullptr},
};

namespace {

// The headers read for loop points fit in this many leading bytes.
constexpr size_t kHeaderBytes = 0x10000;

std::string demuxer_list()
{
    std::string list;
    for (const StreamFormat* f = kStreamFormats; f->demuxer; ++f) {
        if (!list.empty())
            list += ',';
        list += f->demuxer;
    }
    return list;
}

std::vector<uint8_t> leading_bytes(const char* path)
{
    std::vector<uint8_t> bytes(kHeaderBytes);
    FILE* file = fopen(path, "rb");
    size_t got = file ? fread(bytes.data(), 1, bytes.size(), file) : 0;
    if (file)
        fclose(file);
    bytes.resize(got);
    return bytes;
}

int32_t clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

}  // namespace

struct StreamState {
    std::string path;
    AvAudio decoder;
    int64_t position = 0;  // the frame render writes next
    int block_frames = 0;  // of the decoder's last block
    int block_used = 0;
    bool ended = false;  // no more data
};

VGMSTREAM::~VGMSTREAM() = default;

namespace {

// Decodes the next block; false at the end of the data or on an error.
bool next_block(StreamState& s)
{
    int frames = s.decoder.Decode();
    s.block_frames = frames > 0 ? frames : 0;
    s.block_used = 0;
    if (frames <= 0)
        s.ended = true;
    return frames > 0;
}

// Frames from the decoder's current place to the end of its data.
int64_t count_frames(StreamState& s)
{
    int64_t total = 0;
    while (next_block(s))
        total += s.block_frames;
    return total;
}

// Decodes from the start again and drops `frames` frames.
bool restart_at(StreamState& s, int64_t frames)
{
    static const std::string formats = demuxer_list();
    s.ended = false;
    s.block_frames = s.block_used = 0;
    s.position = 0;
    route_ffmpeg_log("vgmstreamplugin");
    if (!s.decoder.Open(s.path.c_str(), formats.c_str()))
        return s.ended = true, false;
    while (s.position < frames) {
        if (s.block_used == s.block_frames && !next_block(s))
            return false;
        int n = static_cast<int>(std::min<int64_t>(s.block_frames - s.block_used, frames - s.position));
        s.block_used += n;
        s.position += n;
    }
    return true;
}

}  // namespace

VGMSTREAM* init_vgmstream(const char* path)
{
    auto stream = std::make_unique<VGMSTREAM>();
    stream->state = std::make_unique<StreamState>();
    StreamState& s = *stream->state;
    s.path = path;
    if (!restart_at(s, 0))
        return nullptr;
    std::vector<uint8_t> head = leading_bytes(path);
    StreamHeader header = read_stream_header(s.decoder.demuxer(), head.data(), head.size());
    int64_t total = header.total_samples;
    // GENH's demuxer reports its loop end as the duration.
    if (total < 0 && strcmp(s.decoder.demuxer(), "genh") != 0)
        total = s.decoder.duration_frames();
    if (total < 0) {
        total = count_frames(s);
        if (!restart_at(s, 0))
            return nullptr;
    }
    stream->sample_rate = s.decoder.rate();
    stream->channels = s.decoder.channels();
    stream->num_samples = clamp32(total);
    stream->loop_flag = header.loop && header.loop_end <= total;
    stream->loop_start_sample = stream->loop_flag ? clamp32(header.loop_start) : 0;
    stream->loop_end_sample = stream->loop_flag ? clamp32(header.loop_end) : 0;
    return stream.release();
}

int32_t get_vgmstream_play_samples(double loops, double fade_seconds, double fade_delay_seconds,
                                   VGMSTREAM* stream)
{
    if (!stream->loop_flag)
        return stream->num_samples;
    double loop = static_cast<double>(stream->loop_end_sample - stream->loop_start_sample);
    double frames = stream->loop_start_sample + loops * loop +
                    (fade_seconds + fade_delay_seconds) * stream->sample_rate;
    return clamp32(static_cast<int64_t>(frames));
}

void describe_vgmstream(VGMSTREAM* stream, char* text, int length)
{
    if (length <= 0)
        return;
    const AvAudio& decoder = stream->state->decoder;
    std::string loop;
    if (stream->loop_flag)
        loop = "loop start: " + std::to_string(stream->loop_start_sample) + " samples\nloop end: " +
               std::to_string(stream->loop_end_sample) + " samples\n";
    snprintf(text, static_cast<size_t>(length),
             "sample rate: %d Hz\nchannels: %d\n%sstream total samples: %d\nencoding: %s\n"
             "layout: %s\nmetadata from: %s",
             stream->sample_rate, stream->channels, loop.c_str(), stream->num_samples, decoder.codec_name(),
             decoder.layout_name().c_str(), decoder.format_name());
}

void render_vgmstream(int16_t* buffer, int32_t frames, VGMSTREAM* stream)
{
    StreamState& s = *stream->state;
    const int channels = stream->channels;
    int32_t done = 0;
    while (done < frames) {
        if (stream->loop_flag && s.position >= stream->loop_end_sample)
            restart_at(s, stream->loop_start_sample);
        int64_t limit = stream->loop_flag ? stream->loop_end_sample : stream->num_samples;
        if (s.ended || s.position >= limit)
            break;
        if (s.block_used == s.block_frames && !next_block(s))
            break;
        int n = static_cast<int>(std::min<int64_t>(
            {static_cast<int64_t>(frames - done), s.block_frames - s.block_used, limit - s.position}));
        memcpy(buffer + static_cast<size_t>(done) * channels,
               s.decoder.samples() + static_cast<size_t>(s.block_used) * channels,
               static_cast<size_t>(n) * channels * sizeof(int16_t));
        s.block_used += n;
        s.position += n;
        done += n;
    }
    std::fill(buffer + static_cast<size_t>(done) * channels, buffer + static_cast<size_t>(frames) * channels, 0);
}

void close_vgmstream(VGMSTREAM* stream)
{
    delete stream;
}
