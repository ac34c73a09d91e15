#include "plugins/hvlplugin/hvl_steps.h"

#include <cstring>

#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"

namespace {

void hvl_reset_some_stuff(hvl_tune* tune)
{
    for (int i = 0; i < kHvlMaxChannels; ++i) {
        hvl_voice* v = &tune->voices[i];
        uint32_t pan = v->pan;
        uint32_t set_pan_value = v->set_pan;
        uint32_t left = v->pan_multiplier_left;
        uint32_t right = v->pan_multiplier_right;
        const hvl_instrument* instrument = v->instrument;
        const int8_t* audio_source = v->audio_source;
        memset(v, 0, sizeof(*v));
        v->pan = pan;
        v->set_pan = set_pan_value;
        v->pan_multiplier_left = left;
        v->pan_multiplier_right = right;
        v->instrument = instrument;
        v->audio_source = audio_source;
        v->delta = 1;
        v->override_transpose = kHvlNoOverrideTranspose;
        v->noise_random = 640;
        v->voice_number = uint8_t(i);
        v->track_master_volume = 64;
        v->track_on = 1;
        v->mix_source = v->voice_buffer;
    }
}

void start_instrument(hvl_voice* v, const hvl_instrument* ins)
{
    v->period_slide_limit = 0;
    v->plist_sub_volume = 64;
    v->period_slide_period = 0;
    v->period_slide_speed = 0;
    hvl_set_pan(v, v->set_pan);
    const hvl_envelope& env = ins->envelope;
    v->attack_frames = env.attack_frames;
    v->decay_frames = env.decay_frames;
    v->sustain_frames = env.sustain_frames;
    v->release_frames = env.release_frames;
    v->attack_step = hvl_envelope_step(env.attack_volume * 256, env.attack_frames);
    v->decay_step = hvl_envelope_step((env.decay_volume - env.attack_volume) * 256, env.decay_frames);
    v->release_step = hvl_envelope_step((env.release_volume - env.decay_volume) * 256, env.release_frames);
    v->envelope_volume = 0;
    v->instrument = ins;
    v->sample_position = 0;
    v->wave_length = ins->wave_length;
    v->note_max_volume = ins->volume;
    v->vibrato_current = 0;
    v->vibrato_delay = ins->vibrato_delay;
    v->vibrato_depth = ins->vibrato_depth;
    v->vibrato_speed = ins->vibrato_speed;
    v->vibrato_period = 0;
    v->hard_cut_release = ins->hard_cut_release;
    v->hard_cut = ins->hard_cut_release_frames;
    v->square_sliding_in = 0;
    v->ignore_square = 0;
    v->square_wait = 0;
    v->square_on = 0;
    int shift = 5 - v->wave_length;
    int square_a = ins->square_lower_limit >> shift;
    int square_b = ins->square_upper_limit >> shift;
    v->square_lower_limit = int16_t(square_a < square_b ? square_a : square_b);
    v->square_upper_limit = int16_t(square_a < square_b ? square_b : square_a);
    v->filter_on = 0;
    v->filter_wait = 0;
    v->ignore_filter = 0;
    v->filter_sliding_in = 0;
    v->filter_speed = ins->filter_speed;
    int filter_a = ins->filter_lower_limit;
    int filter_b = ins->filter_upper_limit;
    v->filter_lower_limit = int16_t(filter_a < filter_b ? filter_a : filter_b);
    v->filter_upper_limit = int16_t(filter_a < filter_b ? filter_b : filter_a);
    v->filter_position = 32;
    v->plist_wait = 0;
    v->plist_current = 0;
    v->plist_speed = ins->plist.speed;
    v->plist = &ins->plist;
    v->ring_mix_source = nullptr;
    v->ring_sample_position = 0;
    v->ring_plant_period = 0;
    v->ring_new_waveform = 0;
}

void hvl_process_stepfx_1(hvl_tune* tune, hvl_voice* v, int fx, int p)
{
    int x = p >> 4;
    int y = p & 0x0F;
    switch (fx) {
    case 0x0:
        if (y >= 1 && y <= 9)
            tune->position_jump = uint16_t(y);
        break;
    case 0x5:
    case 0xA:
        v->volume_slide_up = int16_t(x);
        v->volume_slide_down = int16_t(y);
        break;
    case 0x7:
        hvl_set_pan(v, hvl_pan_from_parameter(p));
        v->set_pan = v->pan;
        break;
    case 0xB:
        tune->position_jump = uint16_t(tune->position_jump * 100 + x * 10 + y);
        tune->pattern_break = 1;
        if (tune->position_jump <= tune->position)
            tune->song_end = 1;
        break;
    case 0xD:
        tune->jump_step = uint16_t(x * 10 + y);
        tune->position_jump = uint16_t(tune->position + 1);
        tune->pattern_break = 1;
        if (tune->jump_step >= tune->track_length)
            tune->jump_step = 0;
        break;
    case 0xE:
        if (x == 0xC && y < tune->tempo) {
            v->note_cut_wait = int16_t(y);
            if (y) {
                v->note_cut_on = 1;
                v->hard_cut_release = 0;
            }
        }
        break;
    case 0xF:
        tune->tempo = int16_t(p);
        if (p == 0)
            tune->song_end = 1;
        break;
    }
}

void hvl_process_stepfx_2(hvl_voice* v, int fx, int p, int* note)
{
    switch (fx) {
    case 0x3:
    case 0x5:
        if (p != 0)
            v->period_slide_speed = int16_t(p);
        if (*note) {
            int d = hvl_period_table[v->track_period] - hvl_period_table[*note];
            if (d + v->period_slide_period != 0)
                v->period_slide_limit = int16_t(-d);
        }
        v->period_slide_on = 1;
        v->period_slide_with_limit = 1;
        *note = 0;
        break;
    case 0x9:
        v->square_position = int16_t(p >> (5 - v->wave_length));
        v->plant_square = 1;
        v->ignore_square = 1;
        break;
    }
}

void hvl_process_stepfx_3(hvl_tune* tune, hvl_voice* v, int fx, int p)
{
    int x = p >> 4;
    int y = p & 0x0F;
    switch (fx) {
    case 0x1:
        v->period_slide_speed = int16_t(-p);
        v->period_slide_on = 1;
        v->period_slide_with_limit = 0;
        break;
    case 0x2:
        v->period_slide_speed = int16_t(p);
        v->period_slide_on = 1;
        v->period_slide_with_limit = 0;
        break;
    case 0x4:
        if (p >= 1 && p <= 63)
            v->ignore_filter = int16_t(p);
        else if (p >= 65 && p <= 127)
            v->filter_position = int16_t(p - 64);
        break;
    case 0xC:
        if (p <= 64) {
            v->note_max_volume = int16_t(p);
        } else if (p >= 80 && p <= 144) {
            for (hvl_voice& other : tune->voices)
                other.track_master_volume = uint8_t(p - 80);
        } else if (p >= 160 && p <= 224) {
            v->track_master_volume = uint8_t(p - 160);
        }
        break;
    case 0xE:
        switch (x) {
        case 0x1:
            v->period_slide_period = int16_t(-y);
            v->plant_period = 1;
            break;
        case 0x2:
            v->period_slide_period = int16_t(y);
            v->plant_period = 1;
            break;
        case 0x4:
            v->vibrato_depth = int16_t(y);
            break;
        case 0xA:
            v->note_max_volume = int16_t(hvl_clamp(v->note_max_volume + y, 0, 64));
            break;
        case 0xB:
            v->note_max_volume = int16_t(hvl_clamp(v->note_max_volume - y, 0, 64));
            break;
        case 0xF:
            if (tune->version != 0 && y == 1)
                v->override_transpose = v->transpose;
            break;
        }
        break;
    }
}

bool is_note_delay(int fx, int p)
{
    return fx == 0xE && (p & 0xF0) == 0xD0;
}

// Note delay of one column: true when the step waits for a later frame.
bool delay_step(const hvl_tune* tune, hvl_voice* v, int p)
{
    int y = p & 0x0F;
    if (y < tune->tempo) {
        v->note_delay_wait = int16_t(y);
        if (y) {
            v->note_delay_on = 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void hvl_process_step(hvl_tune* tune, hvl_voice* v)
{
    if (!v->track_on)
        return;
    v->volume_slide_up = 0;
    v->volume_slide_down = 0;
    const hvl_step& s = hvl_track_step(tune, tune->positions[tune->position].track[v->voice_number], tune->step);
    int note = s.note;

    bool delay_done = false;
    if (is_note_delay(s.fx, s.fx_param)) {
        if (v->note_delay_on) {
            v->note_delay_on = 0;
            delay_done = true;
        } else if (delay_step(tune, v, s.fx_param)) {
            return;
        }
    }
    if (!delay_done && is_note_delay(s.fxb, s.fxb_param)) {
        if (v->note_delay_on)
            v->note_delay_on = 0;
        else if (delay_step(tune, v, s.fxb_param))
            return;
    }

    if (note)
        v->override_transpose = kHvlNoOverrideTranspose;
    hvl_process_stepfx_1(tune, v, s.fx, s.fx_param);
    hvl_process_stepfx_1(tune, v, s.fxb, s.fxb_param);
    if (s.instrument >= 1 && s.instrument <= tune->instrument_count)
        start_instrument(v, &tune->instruments[s.instrument]);
    v->period_slide_on = 0;
    hvl_process_stepfx_2(v, s.fx, s.fx_param, &note);
    hvl_process_stepfx_2(v, s.fxb, s.fxb_param, &note);
    if (note) {
        v->track_period = uint16_t(note);
        v->plant_period = 1;
    }
    hvl_process_stepfx_3(tune, v, s.fx, s.fx_param);
    hvl_process_stepfx_3(tune, v, s.fxb, s.fxb_param);
}

void hvl_process_due_steps(hvl_tune* tune)
{
    if (tune->step_wait > 0)
        return;
    if (tune->new_position) {
        int next = tune->position + 1 == tune->position_count ? 0 : tune->position + 1;
        for (int i = 0; i < tune->channel_count; ++i) {
            hvl_voice* v = &tune->voices[i];
            v->track = tune->positions[tune->position].track[i];
            v->transpose = tune->positions[tune->position].transpose[i];
            v->next_track = tune->positions[next].track[i];
            v->next_transpose = tune->positions[next].transpose[i];
        }
        tune->new_position = 0;
    }
    for (int i = 0; i < tune->channel_count; ++i)
        hvl_process_step(tune, &tune->voices[i]);
    tune->step_wait = tune->tempo;
}

void hvl_advance_row(hvl_tune* tune)
{
    if (tune->tempo <= 0)
        return;
    tune->step_wait = int16_t(tune->step_wait - 1);
    if (tune->step_wait > 0)
        return;
    if (!tune->pattern_break) {
        tune->step = int16_t(tune->step + 1);
        if (tune->step >= tune->track_length) {
            tune->position_jump = uint16_t(tune->position + 1);
            tune->jump_step = 0;
            tune->pattern_break = 1;
        }
    }
    if (tune->pattern_break) {
        tune->pattern_break = 0;
        // Compared before it becomes the 16-bit position, so that no jump
        // target can turn into a negative position.
        if (tune->position_jump >= tune->position_count) {
            tune->song_end = 1;
            tune->position = int16_t(tune->restart);
        } else {
            tune->position = int16_t(tune->position_jump);
        }
        tune->step = int16_t(tune->jump_step);
        tune->jump_step = 0;
        tune->position_jump = 0;
        tune->new_position = 1;
    }
}

bool hvl_InitSubsong(hvl_tune* tune, uint32_t n)
{
    if (n > tune->subsong_count)
        return false;
    tune->song_number = uint16_t(n);
    tune->position = n == 0 ? 0 : int16_t(tune->subsongs[n - 1]);
    tune->tempo = 6;
    tune->new_position = 1;
    tune->position_jump = 0;
    tune->pattern_break = 0;
    tune->step = 0;
    tune->jump_step = 0;
    tune->step_wait = 0;
    tune->song_end = 0;
    tune->play_time = 0;
    for (int i = 0; i < kHvlMaxChannels; ++i) {
        bool left = (i & 3) == 0 || (i & 3) == 3;
        uint32_t pan = uint32_t(left ? tune->default_pan_left : tune->default_pan_right);
        hvl_set_pan(&tune->voices[i], pan);
        tune->voices[i].set_pan = pan;
    }
    hvl_reset_some_stuff(tune);
    return true;
}

uint32_t hvl_GetSongLength(hvl_tune* tune, uint32_t n)
{
    hvl_InitSubsong(tune, n);
    uint32_t budget = tune->speed_multiplier * 36000u;
    for (uint32_t tick = 0; tick < budget && !tune->song_end; ++tick) {
        hvl_process_due_steps(tune);
        ++tune->play_time;
        hvl_advance_row(tune);
    }
    return hvl_PlayTimeMs(tune);
}
