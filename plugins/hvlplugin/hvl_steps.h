// Inside the replayer: the track-step half (steps, effects, instrument
// starts, rows and positions) and the helpers both halves share.
#pragma once

#include <cstdint>

#include "plugins/hvlplugin/hvl_tables.h"
#include "plugins/hvlplugin/hvl_tune.h"

inline int hvl_clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Signed 16-bit envelope step over frames; a phase of 0 frames is skipped,
// so its step is never used and is 0.
inline int16_t hvl_envelope_step(int volume_change, int frames)
{
    return frames == 0 ? 0 : int16_t(volume_change / frames);
}

inline void hvl_set_pan(hvl_voice* v, uint32_t pan)
{
    v->pan = pan;
    v->pan_multiplier_left = hvl_pan_left[pan];
    v->pan_multiplier_right = hvl_pan_right[pan];
}

// The pan position of a command's parameter 0..255.
inline uint32_t hvl_pan_from_parameter(int p)
{
    return uint32_t(p < 128 ? p + 128 : p - 128);
}

inline const hvl_step& hvl_track_step(const hvl_tune* tune, int track, int row)
{
    return tune->tracks[uint8_t(track)][row];
}

// Reads and applies the voice's step of the current row.
void hvl_process_step(hvl_tune* tune, hvl_voice* v);
// The step part of a tick: fetches a new position's tracks and processes
// every channel's step when the row is due.
void hvl_process_due_steps(hvl_tune* tune);
// The end of a tick: counts the row down and moves to the next row or
// position, ending the song past its last position.
void hvl_advance_row(hvl_tune* tune);
