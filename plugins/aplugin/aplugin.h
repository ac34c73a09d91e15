// AdLib (OPL2) music through AdPlug: the player is chosen by extension
// (player_factory.h) and driven tick by tick, the emulator rendering straight
// into the caller's buffer, 16-bit mono at the emulator's rate, as the record
// says. Subsongs are subtunes; length and seeks come from silent replay.
#pragma once

#include "player/plugin.h"

namespace aplugin {
// The plug-in's record. Never fails.
Plugin* get_plugin();
}
