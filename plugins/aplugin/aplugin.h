// AdLib (OPL2) music through AdPlug: the player is chosen by extension
// (player_factory.h) and driven tick by tick, the emulator rendering straight
// into the caller's buffer. The emulator makes 44100 Hz mono; the record says
// 22050 Hz stereo, the same bytes a second, so each pair of samples plays as
// one frame. Subsongs are subtunes; length and seeks come from silent replay.
#pragma once

#include "player/plugin.h"

namespace aplugin {
// The plug-in's record. Never fails.
Plugin* get_plugin();
}
