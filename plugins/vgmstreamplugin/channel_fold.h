// Interleaved 16-bit frames of any channel count to the one or two channels
// the player plays.
#pragma once

#include <cstdint>

// Out of `in_channels` (>= 1) into `out_channels` (1 or 2): with two out,
// the even channels average into the left and the odd ones into the right (a
// mono stream goes to both); with one out, all of them average. Integer only.
void fold_channels(const int16_t* in, int in_channels, int16_t* out, int out_channels, int frames);
