// The whole state of one loaded AHX or HivelyTracker tune: the song data
// read from the file and the replayer's play and voice state.
//
// A tune is one heap block (the record followed by its positions,
// instruments, playlists and subsong list), made by hvl_LoadTune or
// hvl_ParseTune and freed by hvl_FreeTune. Nothing in it is shared between
// tunes; the waveform and panning tables it plays from are (hvl_tables.h).
#pragma once

#include <cstdint>

constexpr int kHvlMaxChannels = 16;
constexpr int kHvlMaxTracks = 256;
constexpr int kHvlMaxTrackLength = 64;
constexpr int kHvlMaxPositions = 1000;
constexpr int kHvlMaxInstruments = 64;
constexpr int kHvlMaxNote = 60;
constexpr int kHvlMaxWaveLength = 5;
constexpr int kHvlMaxStereo = 4;
constexpr int kHvlNameSize = 128;
// Bytes of repeated waveform in a voice buffer; 0x280 << 16 is one lap.
constexpr int kHvlVoiceBufferSize = 0x280;
constexpr uint32_t kHvlBufferLap = uint32_t(kHvlVoiceBufferSize) << 16;
constexpr int16_t kHvlNoOverrideTranspose = 1000;

// Waveforms as a voice names them.
enum : uint8_t { kHvlTriangle = 0, kHvlSawtooth = 1, kHvlSquare = 2, kHvlWhiteNoise = 3 };

struct hvl_step {
    uint8_t note;        // 0 none, 1..60
    uint8_t instrument;  // 0 none
    uint8_t fx, fx_param;    // first effect column
    uint8_t fxb, fxb_param;  // second column (always 0 in AHX tunes)
};

struct hvl_position {
    uint8_t track[kHvlMaxChannels];
    int8_t transpose[kHvlMaxChannels];  // semitones
};

struct hvl_plist_entry {
    uint8_t note;      // 0 keep, 1..63
    uint8_t waveform;  // 0 keep, 1 triangle, 2 sawtooth, 3 square, 4 white noise
    int16_t fixed;     // the note is absolute
    uint8_t fx[2];        // playlist commands 0..15
    uint8_t fx_param[2];  // 0..255
};

struct hvl_plist {
    int16_t speed;
    int16_t length;
    hvl_plist_entry* entries;
};

struct hvl_envelope {
    int16_t attack_frames, attack_volume;
    int16_t decay_frames, decay_volume;
    int16_t sustain_frames;
    int16_t release_frames, release_volume;
};

struct hvl_instrument {
    char name[kHvlNameSize];
    uint8_t volume;       // 0..64
    uint8_t wave_length;  // 0..5: the waveform is 4 << wave_length bytes
    uint8_t filter_lower_limit, filter_upper_limit, filter_speed;
    uint8_t square_lower_limit, square_upper_limit, square_speed;
    uint8_t vibrato_delay, vibrato_speed, vibrato_depth;
    uint8_t hard_cut_release;         // flag
    uint8_t hard_cut_release_frames;  // 0..7
    hvl_envelope envelope;
    hvl_plist plist;
};

struct hvl_voice {
    int16_t track, next_track;
    int16_t transpose, next_transpose;
    int16_t override_transpose;  // kHvlNoOverrideTranspose = none
    int32_t envelope_volume;     // volume x 256
    // The running envelope; steps are volume x 256 per frame.
    int16_t attack_frames, attack_step, decay_frames, decay_step;
    int16_t sustain_frames, release_frames, release_step;
    const hvl_instrument* instrument;
    uint32_t sample_position;  // 16.16 in the voice buffer
    uint32_t delta;            // 16.16 per output sample
    uint16_t instrument_period, track_period, vibrato_period;
    uint16_t wave_length;
    int16_t note_max_volume;
    uint16_t plist_sub_volume;
    uint8_t new_waveform, waveform, plant_period, voice_volume;
    uint8_t plant_square, ignore_square, fixed_note;
    int16_t volume_slide_up, volume_slide_down;
    int16_t hard_cut;
    uint8_t hard_cut_release;
    int16_t hard_cut_release_frames;
    uint8_t period_slide_on;
    int16_t period_slide_speed, period_slide_period, period_slide_limit;
    int16_t period_slide_with_limit;
    int16_t plist_slide_speed, plist_slide_period;
    uint8_t plist_slide_on;
    int16_t vibrato_delay, vibrato_speed, vibrato_current, vibrato_depth;
    int16_t square_on, square_init, square_wait, square_lower_limit, square_upper_limit;
    int16_t square_position, square_sign, square_sliding_in;
    uint8_t filter_on, filter_init;
    int16_t filter_wait, filter_speed, filter_upper_limit, filter_lower_limit;
    int16_t filter_position, filter_sign, filter_sliding_in, ignore_filter;
    int16_t plist_current, plist_speed, plist_wait;
    const hvl_plist* plist;
    const int8_t* audio_source;
    uint8_t note_delay_on, note_cut_on;
    int16_t note_delay_wait, note_cut_wait;
    int16_t audio_period;  // 113..3424
    int16_t audio_volume;
    int32_t noise_random;
    const int8_t* mix_source;
    int8_t square_buffer[128];
    int8_t voice_buffer[kHvlVoiceBufferSize + 1];  // plus a copy of byte 0
    uint8_t voice_number;
    uint8_t track_master_volume;
    uint8_t track_on;
    int16_t voice_period;
    uint32_t pan, set_pan;
    uint32_t pan_multiplier_left, pan_multiplier_right;
    uint32_t ring_sample_position, ring_delta;
    const int8_t* ring_mix_source;
    uint8_t ring_plant_period;
    int16_t ring_base_period, ring_audio_period;
    const int8_t* ring_audio_source;
    uint8_t ring_new_waveform, ring_waveform, ring_fixed_period;
    int8_t ring_voice_buffer[kHvlVoiceBufferSize + 1];
};

struct hvl_tune {
    char name[kHvlNameSize];
    uint16_t song_number;
    uint32_t frequency;
    float frequency_f;
    // 0 triangles, 1 sawtooths, 2 the square of the voice being processed,
    // 3 white noise; all unfiltered.
    const int8_t* waveform_sources[4];
    uint16_t restart;
    uint16_t position_count;    // 1..1000
    uint8_t speed_multiplier;   // 1..4 ticks per 1/50 s
    uint8_t track_length;       // 1..64
    uint8_t highest_track;
    uint8_t instrument_count;   // 0..64, numbered from 1
    uint8_t subsong_count;
    uint16_t position_jump;
    uint32_t play_time;  // ticks since the subsong started
    int16_t tempo;
    int16_t position;
    int16_t step_wait;
    int16_t step;
    uint16_t jump_step;
    uint8_t new_position, pattern_break, song_end;
    uint16_t* subsongs;  // start positions of subsongs 1..subsong_count
    uint16_t channel_count;  // 4..16
    hvl_position* positions;
    hvl_step tracks[kHvlMaxTracks][kHvlMaxTrackLength];  // unstored steps are empty
    hvl_instrument* instruments;  // instrument_count + 1, entry 0 unused
    hvl_voice voices[kHvlMaxChannels];
    int32_t default_stereo;
    int32_t default_pan_left, default_pan_right;
    int32_t mixing_gain;  // percent x 256 / 100
    uint8_t version;      // HVL file version; 0 for AHX tunes
};
