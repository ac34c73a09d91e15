// Loads AHX ("THX") and HivelyTracker ("HVL") modules into a hvl_tune.
//
// The loader trusts no count in the file: a file too short for its counts,
// a count beyond the format's limits (positions 1..1000, track length 1..64,
// instruments 64, channels 4..16) or an unknown signature or version is
// refused. Per-field values beyond their range are clamped (notes to 60, wave
// lengths to 5, playlist waveforms to 4, the stereo setting to 4), names are
// cut at the end of the file, so a loaded tune never makes the replayer read
// or write outside its buffers. hvl_InitReplayer must have run first.
#pragma once

#include <cstdint>

#include "plugins/hvlplugin/hvl_tune.h"

// Loads a file; frequency is the output rate in Hz, stereo (0..4) the panning
// and mixing gain of AHX tunes (HVL tunes carry their own). Returns a new tune
// with subsong 0 started, or nullptr.
hvl_tune* hvl_LoadTune(const char* path, uint32_t frequency, int stereo);
// The same from the bytes of a whole file; the bytes are not kept.
hvl_tune* hvl_ParseTune(const uint8_t* data, uint32_t size, uint32_t frequency, int stereo);
// Frees a tune; does nothing for nullptr.
void hvl_FreeTune(hvl_tune* tune);
