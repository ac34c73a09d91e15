// Commodore 64 PSID and RSID tunes through libsidplayfp (reSID), started from
// memory, at 44100 Hz mono. Every song is a subtune; its length comes from the
// song-length database in the working directory, read when the plug-in
// registers; without one the player's default length applies. The C64's ROM
// images "kernal", "basic" and "chargen" are read from the working directory
// too; a tune that runs in BASIC fails its start without the first two.
#pragma once

#include "player/plugin.h"

namespace sidplugin {
// The plug-in's record, or NULL when it stays out of the registry. Loads the
// song-length database and the ROM images; call on the main thread.
Plugin* get_plugin();
}
