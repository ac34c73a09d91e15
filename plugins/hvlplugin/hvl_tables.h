// Tables shared by every tune: panning, periods, vibrato and the 63 sets of
// waveforms (one per filter position). Built once by hvl_InitReplayer before
// any tune is loaded, read-only afterwards, so any thread may read them.
#pragma once

#include <cstdint>

constexpr int kHvlWaveSetSize = 6520;
constexpr int kHvlWaveSets = 63;
constexpr int kHvlUnfilteredSet = 31;  // filter position 32
// Byte offsets of the waveform areas inside one set.
constexpr int kHvlTrianglesOffset = 0;
constexpr int kHvlSawtoothsOffset = 252;
constexpr int kHvlSquaresOffset = 504;
constexpr int kHvlWhiteNoiseOffset = 504 + 32 * 128;
constexpr int kHvlWhiteNoiseLength = 1920;

extern uint32_t hvl_pan_left[256];
extern uint32_t hvl_pan_right[256];
extern int8_t hvl_waves[kHvlWaveSets * kHvlWaveSetSize];
extern int16_t hvl_vibrato_table[64];
// Amiga period of each note 0..60 (0 for note 0).
extern const int16_t hvl_period_table[61];
// Offset of wave length 0..5 inside a triangle or sawtooth area.
extern const int hvl_wave_offsets[6];

// The set of waveforms played at filter position 1..63 (32 is unfiltered).
const int8_t* hvl_wave_set(int filter_position);

void hvl_InitReplayer();

// The generators hvl_InitReplayer runs; each writes signed 8-bit samples.
void hvl_GenPanningTables();
void hvl_GenSawtooth(int8_t* buffer, uint32_t length);
void hvl_GenTriangle(int8_t* buffer, uint32_t length);
void hvl_GenSquare(int8_t* buffer);  // 32 waves of 128 bytes
void hvl_GenWhiteNoise(int8_t* buffer, uint32_t length);
// Fills the 31 low-pass sets and the 31 high-pass sets (kHvlWaveSetSize
// bytes apart) from the unfiltered set.
void hvl_GenFilterWaves(const int8_t* unfiltered, int8_t* low_pass, int8_t* high_pass);
