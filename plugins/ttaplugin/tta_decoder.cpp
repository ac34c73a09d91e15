#include "plugins/ttaplugin/tta_decoder.h"

extern "C" {
#include <libavformat/avformat.h>
}
#include <id3tag.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "player/id3_reader.h"
#include "plugins/ttaplugin/av_audio.h"
#include "plugins/ttaplugin/ffmpeg_log.h"

namespace tta {

namespace {

AvAudio decoder;
bool seek_table = false;
// More than two channels play as their first two.
constexpr int kMaxPlayedChannels = 2;
// The decoded TTA frame and the values of it already handed out.
size_t block_used = 0;
int decoded_values = 0;

template <size_t N>
void copy_text(char (&field)[N], const std::string& text)
{
    size_t n = std::min(text.size(), N - 1);
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

struct Id3FileCloser {
    void operator()(id3_file* file) const { id3_file_close(file); }
};

// TCON holds a genre name, or a number of the ID3v1 list.
std::string genre_name(const id3_tag* tag)
{
    std::string text = id3_frame_text(tag, "TCON");
    if (text.empty())
        return text;
    id3_ucs4_t* ucs4 = id3_latin1_ucs4duplicate(reinterpret_cast<const id3_latin1_t*>(text.c_str()));
    if (!ucs4)
        return text;
    const id3_ucs4_t* name = id3_genre_name(ucs4);
    free(ucs4);
    id3_latin1_t* latin1 = name ? id3_ucs4_latin1duplicate(name) : nullptr;
    if (!latin1)
        return text;
    std::string result(reinterpret_cast<const char*>(latin1));
    free(latin1);
    return result.empty() ? text : result;
}

void read_tag(const char* path, tta_info* info)
{
    std::unique_ptr<id3_file, Id3FileCloser> file(id3_file_open(path, ID3_FILE_MODE_READONLY));
    const id3_tag* tag = file ? id3_file_tag(file.get()) : nullptr;
    copy_text(info->title, id3_frame_text(tag, "TIT2"));
    copy_text(info->artist, id3_frame_text(tag, "TPE1"));
    copy_text(info->album, id3_frame_text(tag, "TALB"));
    copy_text(info->comment, id3_frame_text(tag, "COMM"));
    copy_text(info->year, id3_frame_text(tag, "TDRC"));
    copy_text(info->track, id3_frame_text(tag, "TRCK"));
    copy_text(info->genre, genre_name(tag));
}

}  // namespace

int open_tta_file(const char* path, tta_info* info, unsigned /*offset*/)
{
    close_tta_file(info);
    *info = tta_info{};
    route_ffmpeg_log("ttaplugin");
    if (!decoder.Open(path, "tta"))
        return -1;
    int64_t frames = decoder.duration_frames();
    if (decoder.channels() > 0xFFFF || frames < 0 || frames > UINT32_MAX) {
        decoder.Close();
        return -1;
    }
    info->open = true;
    info->channels = static_cast<uint16_t>(std::min(decoder.channels(), kMaxPlayedChannels));
    info->bits_per_sample = static_cast<uint16_t>(decoder.stream()->codecpar->bits_per_raw_sample);
    info->sample_rate = static_cast<uint32_t>(decoder.rate());
    info->data_length = static_cast<uint32_t>(frames);
    read_tag(path, info);
    return 0;
}

int player_init(tta_info* info)
{
    if (!info->open || !decoder.is_open() || avformat_index_get_entries_count(decoder.stream()) <= 0)
        return -1;
    seek_table = true;
    block_used = 0;
    decoded_values = 0;
    return 0;
}

int get_samples(int16_t* buffer)
{
    if (!seek_table)
        return -1;
    const int channels = decoder.channels();
    if (block_used >= static_cast<size_t>(decoded_values)) {
        int frames = decoder.Decode();
        if (frames <= 0)
            return frames;
        decoded_values = frames * channels;
        block_used = 0;
    }
    const int frames = static_cast<int>(
        std::min((static_cast<size_t>(decoded_values) - block_used) / channels,
                 static_cast<size_t>(kBlockFrames)));
    const int played = std::min(channels, kMaxPlayedChannels);
    const int16_t* from = decoder.samples() + block_used;
    for (int frame = 0; frame < frames; frame++)
        memcpy(buffer + frame * played, from + frame * channels, played * sizeof(int16_t));
    block_used += static_cast<size_t>(frames) * channels;
    return frames;
}

int set_position(unsigned frame)
{
    if (!seek_table)
        return -1;
    AVStream* stream = decoder.stream();
    if (frame >= static_cast<unsigned>(avformat_index_get_entries_count(stream)))
        return -1;
    const AVIndexEntry* entry = avformat_index_get_entry(stream, static_cast<int>(frame));
    if (!entry || !decoder.Seek(entry->timestamp))
        return -1;
    block_used = 0;
    decoded_values = 0;
    return 0;
}

void player_stop()
{
    seek_table = false;
    block_used = 0;
    decoded_values = 0;
}

void close_tta_file(tta_info* info)
{
    decoder.Close();
    if (info)
        info->open = false;
}

}  // namespace tta
