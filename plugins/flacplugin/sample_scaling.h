// Integer PCM of any width to the player's signed 16-bit samples; shared by
// the FLAC and WavPack plug-ins.
#pragma once

#include <cstdint>

// value holds a signed sample of `bits` significant bits (1..32). Wider
// samples keep their top 16 bits (an arithmetic shift, rounding down);
// narrower ones are shifted up, so full scale stays full scale.
inline int16_t scale_to_16(int32_t value, int bits)
{
    if (bits > 16)
        return static_cast<int16_t>(value >> (bits - 16));
    return static_cast<int16_t>(value * (1 << (16 - bits)));
}
