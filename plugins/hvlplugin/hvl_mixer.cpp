#include <algorithm>

#include "plugins/hvlplugin/hvl_replay.h"

namespace {

// A voice's mixing state, copied out of the tune for one chunk.
struct MixChannel {
    const int8_t* source;
    uint32_t position, delta;
    int32_t volume;
    int32_t pan_left, pan_right;
    const int8_t* ring_source;
    uint32_t ring_position, ring_delta;
};

// Samples until a position moving by delta leaves the buffer; wraps it first.
uint32_t run_length(uint32_t* position, uint32_t delta)
{
    if (*position >= kHvlBufferLap)
        *position -= kHvlBufferLap;
    if (delta == 0)
        return UINT32_MAX;
    return (kHvlBufferLap - 1 - *position) / delta + 1;
}

void store(int8_t* out, int32_t value)
{
    value = std::clamp<int32_t>(value, -32768, 32767);
    uint16_t bits = uint16_t(value);
    out[0] = int8_t(bits & 0xFF);
    out[1] = int8_t(bits >> 8);
}

}  // namespace

void hvl_mixchunk(hvl_tune* tune, uint32_t samples, int8_t* left, int8_t* right, int step)
{
    MixChannel ch[kHvlMaxChannels];
    int channels = tune->channel_count;
    for (int i = 0; i < channels; ++i) {
        const hvl_voice& v = tune->voices[i];
        ch[i] = {v.mix_source,
                 v.sample_position,
                 v.delta,
                 v.voice_volume,
                 int32_t(v.pan_multiplier_left),
                 int32_t(v.pan_multiplier_right),
                 v.ring_mix_source,
                 v.ring_sample_position,
                 v.ring_delta};
    }
    int32_t gain = tune->mixing_gain;
    while (samples > 0) {
        uint32_t run = samples;
        for (int i = 0; i < channels; ++i) {
            run = std::min(run, run_length(&ch[i].position, ch[i].delta));
            if (ch[i].ring_source)
                run = std::min(run, run_length(&ch[i].ring_position, ch[i].ring_delta));
        }
        samples -= run;
        if (step == 0) {
            // Nothing is stored: the run moves every position at once, as
            // run additions would (modulo 2^32 alike).
            for (int i = 0; i < channels; ++i) {
                ch[i].position += run * ch[i].delta;
                if (ch[i].ring_source)
                    ch[i].ring_position += run * ch[i].ring_delta;
            }
            continue;
        }
        for (uint32_t n = 0; n < run; ++n) {
            int32_t l = 0;
            int32_t r = 0;
            for (int i = 0; i < channels; ++i) {
                MixChannel& c = ch[i];
                int32_t w = c.source[c.position >> 16];
                if (c.ring_source) {
                    w = (w * c.ring_source[c.ring_position >> 16]) >> 7;
                    c.ring_position += c.ring_delta;
                }
                int32_t value = w * c.volume;
                l += (value * c.pan_left) >> 7;
                r += (value * c.pan_right) >> 7;
                c.position += c.delta;
            }
            if (step) {
                store(left, (l * gain) >> 8);
                store(right, (r * gain) >> 8);
                left += step;
                right += step;
            }
        }
    }
    for (int i = 0; i < channels; ++i) {
        tune->voices[i].sample_position = ch[i].position;
        tune->voices[i].ring_sample_position = ch[i].ring_position;
    }
}

uint32_t hvl_PlayTimeMs(const hvl_tune* tune)
{
    return uint32_t(float(tune->play_time) / float(50 * tune->speed_multiplier) * 1000.0f);
}

void hvl_SkipTo(hvl_tune* tune, uint32_t ms)
{
    while (hvl_PlayTimeMs(tune) < ms && !tune->song_end)
        hvl_DecodeFrame(tune, nullptr, nullptr, 0);
}

void hvl_SkipLooping(hvl_tune* tune, uint32_t ms)
{
    while (hvl_PlayTimeMs(tune) < ms)
        hvl_DecodeFrame(tune, nullptr, nullptr, 0);
}

void hvl_Seek(hvl_tune* tune, uint32_t ms)
{
    hvl_InitSubsong(tune, tune->song_number);
    hvl_SkipTo(tune, ms);
}
