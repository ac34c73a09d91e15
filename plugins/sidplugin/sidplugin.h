// Commodore 64 PSID and RSID tunes through libsidplayfp (reSID), started from
// memory, at 44100 Hz mono. Every song is a subtune; its length comes from the
// song-length database in the working directory, read when the plug-in
// registers; without one the player's default length applies.
#pragma once

#include "player/plugin.h"

namespace sidplugin {
// The plug-in's record, or NULL when it stays out of the registry. Loads the
// song-length database; call on the main thread.
Plugin* get_plugin();
}
