// The HivelyTracker replayer: subsong start, player ticks, frames, the mixer,
// seeking and the song-length simulation, all on one loaded hvl_tune.
//
// Nothing here locks: a tune is used by one thread at a time (the plug-in
// calls these under the SDL audio lock). Times are in milliseconds of song
// time; one tick is 20 ms / speed multiplier.
#pragma once

#include <cstdint>

#include "plugins/hvlplugin/hvl_tune.h"

// Starts subsong n (0 = the main song). False, changing nothing, when n is
// above the subsong count.
bool hvl_InitSubsong(hvl_tune* tune, uint32_t n);
// One player tick: steps when due, one frame per voice, the mixing state.
void hvl_play_irq(hvl_tune* tune);
// One 1/50 s frame: speed-multiplier ticks, each followed by a mixing pass of
// frequency / 50 / speed multiplier samples written at byte offset
// pass x samples x 4. step is the byte distance between two samples of one
// channel (4 for interleaved stereo); 0 mixes without storing, and left and
// right may then be nullptr.
void hvl_DecodeFrame(hvl_tune* tune, int8_t* left, int8_t* right, int step);
// Mixes samples output samples into left and right as 16-bit little-endian
// values, saturated to -32768..32767, step bytes apart (0: nothing stored).
void hvl_mixchunk(hvl_tune* tune, uint32_t samples, int8_t* left, int8_t* right, int step);

// The play time of the current subsong in milliseconds.
uint32_t hvl_PlayTimeMs(const hvl_tune* tune);
// Restarts the current subsong and renders silently until the play time
// reaches ms or the song ends.
void hvl_Seek(hvl_tune* tune, uint32_t ms);
// Renders silently from where the tune is until the play time reaches ms or
// the song ends. From a frame boundary of a song that has not ended this
// gives the same state as hvl_Seek, without replaying the start.
void hvl_SkipTo(hvl_tune* tune, uint32_t ms);
// Renders silently until the play time reaches ms, through the song's end
// and on from its restart position as playback does.
void hvl_SkipLooping(hvl_tune* tune, uint32_t ms);
// Starts subsong n and simulates its steps (no frames, no mixing) for at most
// 720 s of song time; returns the play time at its end. Leaves the tune at
// that point: start the subsong again before playing it.
uint32_t hvl_GetSongLength(hvl_tune* tune, uint32_t n);
