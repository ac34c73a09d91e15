// The AHX and HivelyTracker module plug-in: 44100 Hz stereo from our own
// replayer (hvl_replay.h), one 1/50 s frame at a time. Songs loop inside
// the replayer; the player's length ends them.
#pragma once

#include "player/plugin.h"

namespace hvlplugin {
// Builds the replayer's tables and returns the plug-in's record. Never fails.
Plugin* get_plugin();
}
