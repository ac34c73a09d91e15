// The vgmstream calls the game-audio stream plug-in uses, over FFmpeg's
// game-audio demuxers and their decoders. Loop points and lengths that FFmpeg
// does not report come from the stream's own header. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

struct StreamState;

struct VGMSTREAM {
    int32_t sample_rate;
    int channels;
    int32_t num_samples;  // sample frames of the whole stream
    bool loop_flag;
    int32_t loop_start_sample;
    int32_t loop_end_sample;  // the frame after the loop's last
    std::unique_ptr<StreamState> state;
    ~VGMSTREAM();
};

// One game-audio format the adapter opens: the file extensions it goes by and
// FFmpeg's demuxer for it.
struct StreamFormat {
    const char* demuxer;
    const char* extensions;  // comma-separated, without dots
};
// Every format the adapter opens; the last entry's demuxer is null.
extern const StreamFormat kStreamFormats[];

// Opens the file with one of those demuxers; null when none takes it.
VGMSTREAM* init_vgmstream(const char* path);
// Frames to play: the whole stream without a loop; with one, up to its start
// plus `loops` times its length, plus the fade delay and fade (seconds).
int32_t get_vgmstream_play_samples(double loops, double fade_seconds, double fade_delay_seconds,
                                   VGMSTREAM* stream);
// Writes at most `length` bytes (NUL included): lines "sample rate: ",
// "channels: ", the loop, "stream total samples: ", "encoding: ",
// "layout: " and, last and without a line end, "metadata from: ".
void describe_vgmstream(VGMSTREAM* stream, char* text, int length);
// Writes `frames` interleaved frames of signed 16-bit samples for all
// channels, going back to the loop start at the loop end; silence after the
// end of a stream without a loop.
void render_vgmstream(int16_t* buffer, int32_t frames, VGMSTREAM* stream);
void close_vgmstream(VGMSTREAM* stream);
