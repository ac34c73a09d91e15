#include "plugins/hvlplugin/hvl_replay.h"

#include <cstring>

#include "plugins/hvlplugin/hvl_steps.h"
#include "plugins/hvlplugin/hvl_tables.h"

namespace {

constexpr float kPeriodClock = 232449441792.0f;  // 3546897 x 65536
constexpr int kMinPeriod = 113;
constexpr int kMaxPeriod = 3424;
// Square waves of one set, 128 bytes each.
constexpr int kSquareSize = 128;

// Filter positions outside 1..63 (a voice that never started an instrument)
// play the unfiltered set.
int playable_filter_position(int filter_position)
{
    return filter_position >= 1 && filter_position <= kHvlWaveSets ? filter_position : kHvlUnfilteredSet + 1;
}

void toggle_square(hvl_voice* v, int16_t sign)
{
    v->square_on ^= 1;
    v->square_init = v->square_on;
    v->square_sign = sign;
}

void ring_off(hvl_voice* v)
{
    v->ring_mix_source = nullptr;
    v->ring_audio_source = nullptr;
    v->ring_base_period = 0;
    v->ring_fixed_period = 0;
    v->ring_new_waveform = 0;
}

void ring_on(hvl_voice* v, int p, uint8_t waveform)
{
    if (p >= 1 && p <= 60) {
        v->ring_base_period = int16_t(p);
        v->ring_fixed_period = 1;
    } else if (p >= 129 && p <= 188) {
        v->ring_base_period = int16_t(p - 128);
        v->ring_fixed_period = 0;
    } else {
        ring_off(v);
        return;
    }
    v->ring_plant_period = 1;
    v->ring_waveform = waveform;
    v->ring_new_waveform = 1;
}

void hvl_plist_command_parse(hvl_voice* v, int fx, int p)
{
    switch (fx) {
    case 0x0:
        if (p >= 1 && p <= 63) {
            if (v->ignore_filter) {
                v->filter_position = v->ignore_filter;
                v->ignore_filter = 0;
            } else {
                v->filter_position = int16_t(p);
            }
            v->new_waveform = 1;
        }
        break;
    case 0x1:
        v->plist_slide_on = 1;
        v->plist_slide_speed = int16_t(p);
        break;
    case 0x2:
        v->plist_slide_on = 1;
        v->plist_slide_speed = int16_t(-p);
        break;
    case 0x3:
        if (v->ignore_square)
            v->ignore_square = 0;
        else
            v->square_position = int16_t(p >> (5 - v->wave_length));
        break;
    case 0x4:
        if (p == 0) {
            toggle_square(v, 1);
        } else {
            if (p & 0x0F)
                toggle_square(v, (p & 0x0F) == 0x0F ? -1 : 1);
            if (p & 0xF0) {
                v->filter_on ^= 1;
                v->filter_init = v->filter_on;
                v->filter_sign = (p & 0xF0) == 0xF0 ? -1 : 1;
            }
        }
        break;
    case 0x5:
        v->plist_current = int16_t(p);
        break;
    case 0x7:
        ring_on(v, p, kHvlTriangle);
        break;
    case 0x8:
        ring_on(v, p, kHvlSawtooth);
        break;
    case 0x9:
        hvl_set_pan(v, hvl_pan_from_parameter(p));
        break;
    case 0xC:
        if (p <= 64)
            v->note_max_volume = int16_t(p);
        else if (p >= 80 && p <= 144)
            v->plist_sub_volume = uint16_t(p - 80);
        else if (p >= 160 && p <= 224)
            v->track_master_volume = uint8_t(p - 160);
        break;
    case 0xF:
        v->plist_speed = int16_t(p);
        v->plist_wait = int16_t(p);
        break;
    }
}

// One envelope phase: true when it had frames left and so took this frame.
bool envelope_phase(hvl_voice* v, int16_t* frames, int16_t step, int target_volume)
{
    if (*frames <= 0)
        return false;
    v->envelope_volume += step;
    if (--*frames <= 0)
        v->envelope_volume = target_volume * 256;
    return true;
}

void run_envelope(hvl_voice* v)
{
    const hvl_envelope* env = v->instrument ? &v->instrument->envelope : nullptr;
    int attack = env ? env->attack_volume : 0;
    int decay = env ? env->decay_volume : 0;
    int release = env ? env->release_volume : 0;
    if (envelope_phase(v, &v->attack_frames, v->attack_step, attack))
        return;
    if (envelope_phase(v, &v->decay_frames, v->decay_step, decay))
        return;
    if (v->sustain_frames > 0) {
        --v->sustain_frames;
        return;
    }
    envelope_phase(v, &v->release_frames, v->release_step, release);
}

void run_hard_cut(const hvl_tune* tune, hvl_voice* v)
{
    if (!v->hard_cut)
        return;
    const hvl_step& next = tune->step + 1 < tune->track_length
                               ? hvl_track_step(tune, v->track, tune->step + 1)
                               : hvl_track_step(tune, v->next_track, 0);
    if (!next.instrument)
        return;
    if (v->note_cut_on) {
        v->hard_cut = 0;
        return;
    }
    int d = tune->tempo - v->hard_cut;
    if (d < 0)
        d = 0;
    v->note_cut_on = 1;
    v->note_cut_wait = int16_t(d);
    v->hard_cut_release_frames = int16_t(tune->tempo - d);
}

void run_note_cut(hvl_voice* v)
{
    if (!v->note_cut_on)
        return;
    if (v->note_cut_wait > 0) {
        --v->note_cut_wait;
        return;
    }
    v->note_cut_on = 0;
    if (v->hard_cut_release) {
        int release_volume = v->instrument ? v->instrument->envelope.release_volume : 0;
        v->release_step = hvl_envelope_step(release_volume * 256 - v->envelope_volume, v->hard_cut_release_frames);
        v->release_frames = v->hard_cut_release_frames;
        v->attack_frames = 0;
        v->decay_frames = 0;
        v->sustain_frames = 0;
    } else {
        v->note_max_volume = 0;
    }
}

void run_portamento(hvl_voice* v)
{
    if (!v->period_slide_on)
        return;
    if (v->period_slide_with_limit) {
        int d = v->period_slide_period - v->period_slide_limit;
        if (d != 0) {
            int s = d > 0 ? -v->period_slide_speed : v->period_slide_speed;
            if (((d + s) ^ d) >= 0)
                v->period_slide_period = int16_t(v->period_slide_period + s);
            else
                v->period_slide_period = v->period_slide_limit;
            v->plant_period = 1;
        }
    } else {
        v->period_slide_period = int16_t(v->period_slide_period + v->period_slide_speed);
        v->plant_period = 1;
    }
}

void run_vibrato(hvl_voice* v)
{
    if (!v->vibrato_depth)
        return;
    if (v->vibrato_delay > 0) {
        --v->vibrato_delay;
        return;
    }
    v->vibrato_period = uint16_t((hvl_vibrato_table[v->vibrato_current] * v->vibrato_depth) >> 7);
    v->plant_period = 1;
    v->vibrato_current = int16_t((v->vibrato_current + v->vibrato_speed) & 63);
}

void run_playlist(hvl_voice* v)
{
    if (!v->plist)
        return;
    if (v->instrument && v->plist_current < v->plist->length) {
        v->plist_wait = int16_t(v->plist_wait - 1);
        if (v->plist_wait > 0)
            return;
        const hvl_plist_entry& e = v->plist->entries[v->plist_current];
        v->plist_current = int16_t(v->plist_current + 1);
        v->plist_wait = v->plist_speed;
        if (e.waveform) {
            v->waveform = uint8_t(e.waveform - 1);
            v->new_waveform = 1;
            v->plist_slide_speed = 0;
            v->plist_slide_period = 0;
        }
        v->plist_slide_on = 0;
        hvl_plist_command_parse(v, e.fx[0], e.fx_param[0]);
        hvl_plist_command_parse(v, e.fx[1], e.fx_param[1]);
        if (e.note) {
            v->instrument_period = e.note;
            v->plant_period = 1;
            v->fixed_note = uint8_t(e.fixed);
        }
    } else if (v->plist_wait) {
        v->plist_wait = int16_t(v->plist_wait - 1);
    } else {
        v->plist_slide_speed = 0;
    }
}

void run_plist_slide(hvl_voice* v)
{
    if (!v->plist_slide_on)
        return;
    v->plist_slide_period = int16_t(v->plist_slide_period - v->plist_slide_speed);
    if (v->plist_slide_period)
        v->plant_period = 1;
}

// The shared start of the square and filter modulations: at the first step
// after a toggle, a position outside the limits slides into them.
void start_sliding(int16_t* init, int16_t position, int16_t low, int16_t high, int16_t* sliding_in, int16_t* sign)
{
    if (!*init)
        return;
    *init = 0;
    if (position <= low) {
        *sliding_in = 1;
        *sign = 1;
    } else if (position >= high) {
        *sliding_in = 1;
        *sign = -1;
    }
}

void bounce_at_limits(int16_t position, int16_t low, int16_t high, int16_t* sliding_in, int16_t* sign)
{
    if (position == low || position == high) {
        if (*sliding_in)
            *sliding_in = 0;
        else
            *sign = int16_t(-*sign);
    }
}

void run_square_modulation(hvl_voice* v)
{
    if (v->waveform != kHvlSquare || !v->square_on)
        return;
    v->square_wait = int16_t(v->square_wait - 1);
    if (v->square_wait > 0)
        return;
    int16_t low = v->square_lower_limit;
    int16_t high = v->square_upper_limit;
    start_sliding(&v->square_init, v->square_position, low, high, &v->square_sliding_in, &v->square_sign);
    bounce_at_limits(v->square_position, low, high, &v->square_sliding_in, &v->square_sign);
    v->square_position = int16_t(v->square_position + v->square_sign);
    v->plant_square = 1;
    v->square_wait = v->instrument ? v->instrument->square_speed : 0;
}

void run_filter_modulation(hvl_voice* v)
{
    if (!v->filter_on)
        return;
    v->filter_wait = int16_t(v->filter_wait - 1);
    if (v->filter_wait > 0)
        return;
    int16_t low = v->filter_lower_limit;
    int16_t high = v->filter_upper_limit;
    int16_t init = v->filter_init;
    start_sliding(&init, v->filter_position, low, high, &v->filter_sliding_in, &v->filter_sign);
    v->filter_init = uint8_t(init);
    int repeats = v->filter_speed < 3 ? 5 - v->filter_speed : 1;
    for (int i = 0; i < repeats; ++i) {
        bounce_at_limits(v->filter_position, low, high, &v->filter_sliding_in, &v->filter_sign);
        v->filter_position = int16_t(v->filter_position + v->filter_sign);
    }
    v->filter_position = int16_t(hvl_clamp(v->filter_position, 1, 63));
    v->new_waveform = 1;
    v->filter_wait = int16_t(v->filter_speed - 3 < 1 ? 1 : v->filter_speed - 3);
}

void build_square(hvl_tune* tune, hvl_voice* v)
{
    if (v->waveform != kHvlSquare && !v->plant_square)
        return;
    int x = v->square_position * (1 << (5 - v->wave_length));
    if (x > 32)
        x = 64 - x;
    if (x <= 0)
        x = 1;
    const int8_t* source = hvl_wave_set(playable_filter_position(v->filter_position)) + kHvlSquaresOffset + (x - 1) * kSquareSize;
    tune->waveform_sources[kHvlSquare] = v->square_buffer;
    int stride = 32 >> v->wave_length;
    int length = 4 << v->wave_length;
    for (int i = 0; i < length; ++i)
        v->square_buffer[i] = source[i * stride];
    v->new_waveform = 1;
    v->waveform = kHvlSquare;
    v->plant_square = 0;
}

void choose_waveform(hvl_tune* tune, hvl_voice* v)
{
    if (v->waveform == kHvlWhiteNoise)
        v->new_waveform = 1;
    if (v->ring_new_waveform) {
        if (v->ring_waveform > kHvlSawtooth)
            v->ring_waveform = kHvlSawtooth;
        v->ring_audio_source = tune->waveform_sources[v->ring_waveform] + hvl_wave_offsets[v->wave_length];
    }
    if (!v->new_waveform)
        return;
    const int8_t* source = tune->waveform_sources[v->waveform];
    if (v->waveform != kHvlSquare) {
        source += (playable_filter_position(v->filter_position) - 32) * kHvlWaveSetSize;
    }
    if (v->waveform == kHvlTriangle || v->waveform == kHvlSawtooth) {
        source += hvl_wave_offsets[v->wave_length];
    } else if (v->waveform == kHvlWhiteNoise) {
        source += v->noise_random & 0x4FE;
        uint32_t r = uint32_t(v->noise_random) + 2239384u;
        uint32_t rotated = uint32_t(int32_t(r) >> 8) | (r << 24);
        v->noise_random = int32_t((((rotated + 782323u) ^ 75u) - 6735u));
    }
    v->audio_source = source;
}

int16_t period_of(const hvl_voice* v, int note, bool fixed)
{
    int p = note;
    if (!fixed) {
        int transpose = v->override_transpose != kHvlNoOverrideTranspose ? v->override_transpose : v->transpose;
        p += transpose + v->track_period - 1;
    }
    p = hvl_period_table[hvl_clamp(p, 0, kHvlMaxNote)];
    if (!fixed)
        p += v->period_slide_period;
    p = int16_t(p + v->plist_slide_period + int16_t(v->vibrato_period));
    return int16_t(hvl_clamp(p, kMinPeriod, kMaxPeriod));
}

void hvl_process_frame(hvl_tune* tune, hvl_voice* v)
{
    if (!v->track_on)
        return;
    if (v->note_delay_on) {
        if (v->note_delay_wait <= 0)
            hvl_process_step(tune, v);
        else
            --v->note_delay_wait;
    }
    run_hard_cut(tune, v);
    run_note_cut(v);
    run_envelope(v);
    v->note_max_volume = int16_t(hvl_clamp(int16_t(v->note_max_volume + v->volume_slide_up - v->volume_slide_down), 0, 64));
    run_portamento(v);
    run_vibrato(v);
    run_playlist(v);
    run_plist_slide(v);
    run_square_modulation(v);
    run_filter_modulation(v);
    build_square(tune, v);
    choose_waveform(tune, v);
    if (v->ring_audio_source)
        v->ring_audio_period = period_of(v, v->ring_base_period, v->ring_fixed_period);
    v->audio_period = period_of(v, v->instrument_period, v->fixed_note);
    v->audio_volume = int16_t(
        (((((((v->envelope_volume >> 8) * v->note_max_volume) >> 6) * v->plist_sub_volume) >> 6) *
          v->track_master_volume) >>
         6));
}

uint32_t delta_of(int period, float frequency)
{
    // Only a ring turned off in the entry that turned it on plants a period
    // never computed (0); its delta is never mixed.
    if (period <= 0)
        return 1;
    uint32_t delta = uint32_t(kPeriodClock / float(period) / frequency);
    if (delta > kHvlBufferLap)
        delta -= kHvlBufferLap;
    return delta == 0 ? 1 : delta;
}

void fill_voice_buffer(int8_t* buffer, const int8_t* source, uint8_t waveform, int wave_length)
{
    if (waveform == kHvlWhiteNoise) {
        memcpy(buffer, source, kHvlVoiceBufferSize);
    } else {
        int length = 4 << wave_length;
        int copies = 5 * (32 >> wave_length);
        for (int i = 0; i < copies; ++i)
            memcpy(buffer + i * length, source, size_t(length));
    }
    buffer[kHvlVoiceBufferSize] = buffer[0];
}

void hvl_set_audio(hvl_voice* v, float frequency)
{
    if (!v->track_on) {
        v->voice_volume = 0;
        return;
    }
    v->voice_volume = uint8_t(v->audio_volume);
    if (v->plant_period) {
        v->voice_period = v->audio_period;
        v->plant_period = 0;
        v->delta = delta_of(v->audio_period, frequency);
    }
    if (v->new_waveform && v->audio_source) {
        fill_voice_buffer(v->voice_buffer, v->audio_source, v->waveform, v->wave_length);
        v->mix_source = v->voice_buffer;
    }
    if (v->ring_plant_period) {
        v->ring_plant_period = 0;
        v->ring_delta = delta_of(v->ring_audio_period, frequency);
    }
    if (v->ring_new_waveform && v->ring_audio_source) {
        fill_voice_buffer(v->ring_voice_buffer, v->ring_audio_source, v->ring_waveform, v->wave_length);
        v->ring_mix_source = v->ring_voice_buffer;
    }
}

}  // namespace

void hvl_play_irq(hvl_tune* tune)
{
    hvl_process_due_steps(tune);
    for (int i = 0; i < tune->channel_count; ++i)
        hvl_process_frame(tune, &tune->voices[i]);
    ++tune->play_time;
    hvl_advance_row(tune);
    for (int i = 0; i < tune->channel_count; ++i)
        hvl_set_audio(&tune->voices[i], tune->frequency_f);
}

void hvl_DecodeFrame(hvl_tune* tune, int8_t* left, int8_t* right, int step)
{
    uint32_t samples = tune->frequency / 50 / tune->speed_multiplier;
    for (uint32_t pass = 0; pass < tune->speed_multiplier; ++pass) {
        hvl_play_irq(tune);
        size_t offset = size_t(pass) * samples * 4;
        hvl_mixchunk(tune, samples, step ? left + offset : nullptr, step ? right + offset : nullptr, step);
    }
}
