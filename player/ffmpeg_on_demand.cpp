// FFmpeg's functions that the plug-ins call, with FFmpeg loaded when a song
// first needs it instead of at start: its four libraries bring about a
// hundred others, which made most of the start's dynamic linking and half of
// the memory the player maps. Each function forwards to the library's own;
// when the libraries cannot be loaded, every call fails as FFmpeg's own do
// (a negative code or NULL) and frees and clears do nothing.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace {

const char* const kLibraries[] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};
constexpr int kLibraryCount = sizeof kLibraries / sizeof kLibraries[0];

struct Libraries {
    void* handles[kLibraryCount] = {};
    Libraries()
    {
        for (int i = 0; i < kLibraryCount; ++i)
            if (!(handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL)))
                fprintf(stderr, "FFmpeg: %s\n", dlerror());
        loaded = true;
    }
    static inline std::atomic<bool> loaded{false};
};

void* find_symbol(const char* name)
{
    static const Libraries libraries; // loaded once, on the first call
    for (void* handle : libraries.handles)
        if (void* symbol = handle ? dlsym(handle, name) : nullptr)
            return symbol;
    return nullptr;
}

// Calls the library's function `name` of the same type as Stub, or returns
// `failure` when it is not there.
template <typename Stub, typename Result, typename... Args>
Result forward(Stub*, const char* name, Result failure, Args... args)
{
    static_assert(std::is_function_v<Stub>);
    const auto real = reinterpret_cast<Stub*>(find_symbol(name));
    return real ? real(args...) : failure;
}

template <typename Stub, typename... Args> void forward_void(Stub*, const char* name, Args... args)
{
    if (const auto real = reinterpret_cast<Stub*>(find_symbol(name)))
        real(args...);
}

// A free, close or clear: before FFmpeg is loaded nothing of it exists, so
// there is nothing to release (static objects release at exit too).
template <typename Stub, typename... Args> void release(Stub* stub, const char* name, Args... args)
{
    if (Libraries::loaded)
        forward_void(stub, name, args...);
}

constexpr int kMissing = AVERROR(ENOSYS);

} // namespace

// libavformat
AVFormatContext* avformat_alloc_context()
{
    return forward(avformat_alloc_context, "avformat_alloc_context",
                   static_cast<AVFormatContext*>(nullptr));
}

int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format,
                        AVDictionary** options)
{
    return forward(avformat_open_input, "avformat_open_input", kMissing, context, url, format,
                   options);
}

int avformat_find_stream_info(AVFormatContext* context, AVDictionary** options)
{
    return forward(avformat_find_stream_info, "avformat_find_stream_info", kMissing, context,
                   options);
}

void avformat_close_input(AVFormatContext** context)
{
    release(avformat_close_input, "avformat_close_input", context);
}

int avformat_index_get_entries_count(const AVStream* stream)
{
    return forward(avformat_index_get_entries_count, "avformat_index_get_entries_count", 0, stream);
}

const AVIndexEntry* avformat_index_get_entry(AVStream* stream, int index)
{
    return forward(avformat_index_get_entry, "avformat_index_get_entry",
                   static_cast<const AVIndexEntry*>(nullptr), stream, index);
}

const AVInputFormat* av_find_input_format(const char* short_name)
{
    return forward(av_find_input_format, "av_find_input_format",
                   static_cast<const AVInputFormat*>(nullptr), short_name);
}

int av_find_best_stream(AVFormatContext* context, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags)
{
    return forward(av_find_best_stream, "av_find_best_stream", kMissing, context, type, wanted,
                   related, decoder, flags);
}

int av_read_frame(AVFormatContext* context, AVPacket* packet)
{
    return forward(av_read_frame, "av_read_frame", kMissing, context, packet);
}

int av_seek_frame(AVFormatContext* context, int stream, int64_t timestamp, int flags)
{
    return forward(av_seek_frame, "av_seek_frame", kMissing, context, stream, timestamp, flags);
}

AVIOContext* avio_alloc_context(unsigned char* buffer, int buffer_size, int write_flag,
                                void* opaque, int (*read_packet)(void*, uint8_t*, int),
                                int (*write_packet)(void*, uint8_t*, int),
                                int64_t (*seek)(void*, int64_t, int))
{
    return forward(avio_alloc_context, "avio_alloc_context", static_cast<AVIOContext*>(nullptr),
                   buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek);
}

void avio_context_free(AVIOContext** context)
{
    release(avio_context_free, "avio_context_free", context);
}

// libavcodec
const AVCodec* avcodec_find_decoder(enum AVCodecID id)
{
    return forward(avcodec_find_decoder, "avcodec_find_decoder",
                   static_cast<const AVCodec*>(nullptr), id);
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    return forward(avcodec_alloc_context3, "avcodec_alloc_context3",
                   static_cast<AVCodecContext*>(nullptr), codec);
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* parameters)
{
    return forward(avcodec_parameters_to_context, "avcodec_parameters_to_context", kMissing, codec,
                   parameters);
}

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    return forward(avcodec_open2, "avcodec_open2", kMissing, context, codec, options);
}

int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet)
{
    return forward(avcodec_send_packet, "avcodec_send_packet", kMissing, context, packet);
}

int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame)
{
    return forward(avcodec_receive_frame, "avcodec_receive_frame", kMissing, context, frame);
}

void avcodec_flush_buffers(AVCodecContext* context)
{
    release(avcodec_flush_buffers, "avcodec_flush_buffers", context);
}

void avcodec_free_context(AVCodecContext** context)
{
    release(avcodec_free_context, "avcodec_free_context", context);
}

AVPacket* av_packet_alloc()
{
    return forward(av_packet_alloc, "av_packet_alloc", static_cast<AVPacket*>(nullptr));
}

void av_packet_unref(AVPacket* packet)
{
    release(av_packet_unref, "av_packet_unref", packet);
}

void av_packet_free(AVPacket** packet)
{
    release(av_packet_free, "av_packet_free", packet);
}

// libavutil
AVFrame* av_frame_alloc()
{
    return forward(av_frame_alloc, "av_frame_alloc", static_cast<AVFrame*>(nullptr));
}

void av_frame_unref(AVFrame* frame)
{
    release(av_frame_unref, "av_frame_unref", frame);
}

void av_frame_free(AVFrame** frame)
{
    release(av_frame_free, "av_frame_free", frame);
}

void* av_malloc(size_t size)
{
    return forward(av_malloc, "av_malloc", static_cast<void*>(nullptr), size);
}

char* av_strdup(const char* text)
{
    return forward(av_strdup, "av_strdup", static_cast<char*>(nullptr), text);
}

void av_free(void* pointer)
{
    release(av_free, "av_free", pointer);
}

void av_freep(void* pointer)
{
    release(av_freep, "av_freep", pointer);
}

AVDictionaryEntry* av_dict_get(const AVDictionary* dictionary, const char* key,
                               const AVDictionaryEntry* previous, int flags)
{
    return forward(av_dict_get, "av_dict_get", static_cast<AVDictionaryEntry*>(nullptr), dictionary,
                   key, previous, flags);
}

int av_dict_set(AVDictionary** dictionary, const char* key, const char* value, int flags)
{
    return forward(av_dict_set, "av_dict_set", kMissing, dictionary, key, value, flags);
}

void av_dict_free(AVDictionary** dictionary)
{
    release(av_dict_free, "av_dict_free", dictionary);
}

void av_log_set_callback(void (*callback)(void*, int, const char*, va_list))
{
    forward_void(av_log_set_callback, "av_log_set_callback", callback);
}

int64_t av_rescale_q(int64_t value, AVRational from, AVRational to)
{
    return forward(av_rescale_q, "av_rescale_q", int64_t{0}, value, from, to);
}

void av_channel_layout_default(AVChannelLayout* layout, int channels)
{
    forward_void(av_channel_layout_default, "av_channel_layout_default", layout, channels);
}

int av_channel_layout_copy(AVChannelLayout* to, const AVChannelLayout* from)
{
    return forward(av_channel_layout_copy, "av_channel_layout_copy", kMissing, to, from);
}

int av_channel_layout_describe(const AVChannelLayout* layout, char* text, size_t size)
{
    return forward(av_channel_layout_describe, "av_channel_layout_describe", kMissing, layout, text,
                   size);
}

void av_channel_layout_uninit(AVChannelLayout* layout)
{
    release(av_channel_layout_uninit, "av_channel_layout_uninit", layout);
}

// libswresample
int swr_alloc_set_opts2(SwrContext** context, AVChannelLayout* out_layout,
                        enum AVSampleFormat out_format, int out_rate, AVChannelLayout* in_layout,
                        enum AVSampleFormat in_format, int in_rate, int log_offset,
                        void* log_context)
{
    return forward(swr_alloc_set_opts2, "swr_alloc_set_opts2", kMissing, context, out_layout,
                   out_format, out_rate, in_layout, in_format, in_rate, log_offset, log_context);
}

int swr_init(SwrContext* context)
{
    return forward(swr_init, "swr_init", kMissing, context);
}

int swr_convert(SwrContext* context, uint8_t** out, int out_count, const uint8_t** in, int in_count)
{
    return forward(swr_convert, "swr_convert", kMissing, context, out, out_count, in, in_count);
}

void swr_free(SwrContext** context)
{
    release(swr_free, "swr_free", context);
}
