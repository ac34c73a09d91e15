#include "plugins/ttaplugin/av_audio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}


namespace {

// A copy of the codec's layout; an unspecified order becomes the default
// layout of that many channels.
bool copy_layout(const AVChannelLayout& from, AVChannelLayout* to)
{
    if (from.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(to, from.nb_channels);
        return true;
    }
    return av_channel_layout_copy(to, &from) >= 0;
}

}  // namespace

bool AvAudio::Open(const char* path, const char* formats)
{
    Close();
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return false;
    // A name such as "concat:a|b" or "http:..." must stay a file name.
    context->protocol_whitelist = av_strdup("file");
    context->format_whitelist = av_strdup(formats);
    const std::string url = std::string("file:") + path;
    if (avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0)
        return false;  // frees the context
    format_ = context;
    if (avformat_find_stream_info(format_, nullptr) < 0)
        return Close(), false;
    int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return Close(), false;
    stream_ = format_->streams[index];
    if (!OpenDecoder())
        return Close(), false;
    return true;
}

bool AvAudio::OpenDecoder()
{
    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!decoder)
        return false;
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0)
        return false;
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0)
        return false;
    AVChannelLayout layout;
    if (!copy_layout(codec_->ch_layout, &layout))
        return false;
    // Same layout and rate: only the sample format changes.
    int result = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, codec_->sample_rate,
                                     &layout, codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (result < 0 || swr_init(resampler_) < 0)
        return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    return packet_ && frame_;
}

void AvAudio::Close()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    stream_ = nullptr;
    draining_ = false;
    samples_.clear();
}

int AvAudio::rate() const
{
    return codec_ ? codec_->sample_rate : 0;
}

int AvAudio::channels() const
{
    return codec_ ? codec_->ch_layout.nb_channels : 0;
}

int64_t AvAudio::duration_frames() const
{
    if (!stream_ || stream_->duration == AV_NOPTS_VALUE || stream_->duration < 0)
        return -1;
    return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate()});
}

const char* AvAudio::format_name() const
{
    return format_ ? format_->iformat->long_name : "";
}

const char* AvAudio::demuxer() const
{
    return format_ ? format_->iformat->name : "";
}

std::string AvAudio::layout_name() const
{
    char text[64] = "";
    if (!codec_)
        return text;
    AVChannelLayout layout;
    if (!copy_layout(codec_->ch_layout, &layout))
        return text;
    av_channel_layout_describe(&layout, text, sizeof text);
    av_channel_layout_uninit(&layout);
    return text;
}

const char* AvAudio::codec_name() const
{
    return codec_ && codec_->codec->long_name ? codec_->codec->long_name : "";
}

int AvAudio::Convert()
{
    int frames = frame_->nb_samples;
    samples_.resize(static_cast<size_t>(frames) * channels());
    uint8_t* out = reinterpret_cast<uint8_t*>(samples_.data());
    int converted = swr_convert(resampler_, &out, frames,
                                const_cast<const uint8_t**>(frame_->extended_data), frames);
    av_frame_unref(frame_);
    if (converted < 0)
        return -1;
    samples_.resize(static_cast<size_t>(converted) * channels());
    return converted;
}

int AvAudio::Decode()
{
    if (!codec_)
        return 0;
    for (;;) {
        int result = avcodec_receive_frame(codec_, frame_);
        if (result == 0) {
            if (frame_->nb_samples <= 0) {
                av_frame_unref(frame_);
                continue;
            }
            return Convert();
        }
        if (result == AVERROR_EOF)
            return 0;
        if (result != AVERROR(EAGAIN))
            return -1;
        if (draining_)
            return 0;
        result = av_read_frame(format_, packet_);
        if (result < 0) {
            // End of the file: hand the decoder's last frames out.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_->index)
            result = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (result < 0)
            return -1;
    }
}

bool AvAudio::Seek(int64_t timestamp)
{
    if (!format_ || av_seek_frame(format_, stream_->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    draining_ = false;
    return true;
}
