#ifndef FC_WAVEFORMS_H
#define FC_WAVEFORMS_H

#include <stdint.h>

#define FC_BUILTIN_WAVEFORMS 47
#define FC_BUILTIN_BYTES 1344

extern const uint8_t fc_builtin_lengths[FC_BUILTIN_WAVEFORMS];
extern const int8_t fc_builtin_waveforms[FC_BUILTIN_BYTES];

#endif
