// One audio stream of a file decoded by FFmpeg into interleaved signed 16-bit
// samples; shared by the TTA and game-audio stream adapters. Used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct SwrContext;
struct AVPacket;
struct AVFrame;

class AvAudio {
  public:
    AvAudio() = default;
    AvAudio(const AvAudio&) = delete;
    AvAudio& operator=(const AvAudio&) = delete;
    ~AvAudio() { Close(); }

    // Opens path as a plain file (no other protocol) with one of the demuxers
    // named in `formats` (comma-separated FFmpeg names) and its first audio
    // stream's decoder. False when any of that fails.
    bool Open(const char* path, const char* formats);
    void Close();
    bool is_open() const { return format_ != nullptr; }

    int rate() const;
    int channels() const;
    // Stream length in sample frames as the container states it; -1 unknown.
    int64_t duration_frames() const;
    const char* format_name() const;  // the demuxer's long name
    const char* demuxer() const;      // its short name, e.g. "adx"
    const char* codec_name() const;   // the decoder's long name
    std::string layout_name() const;  // the channel layout, e.g. "stereo"
    AVStream* stream() const { return stream_; }

    // Decodes the next block: its frames, 0 at the end of the stream, -1 on
    // an error. The samples stay in samples() until the next call.
    int Decode();
    const int16_t* samples() const { return samples_.data(); }

    // Continues decoding at the packet holding `timestamp` (in the stream's
    // time base), or the one before it. False when the demuxer cannot seek.
    bool Seek(int64_t timestamp);

  private:
    bool OpenDecoder();
    int Convert();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool draining_ = false;
    std::vector<int16_t> samples_;
};
