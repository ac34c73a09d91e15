#ifndef FC_WAVEFORMS_H
#define FC_WAVEFORMS_H

#include "player.h"

#define FC_BUILTIN_WAVEFORMS 47
#define FC_BUILTIN_BYTES 1344

extern const u8 fc_builtin_lengths[FC_BUILTIN_WAVEFORMS];
extern const s8 fc_builtin_waveforms[FC_BUILTIN_BYTES];

#endif
