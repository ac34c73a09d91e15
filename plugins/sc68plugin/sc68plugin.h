// Atari ST music in sc68 files (disks of tracks with their 68000 replay
// code), played on our own Atari ST at 44100 Hz stereo; every track is a
// subtune and a start plays the disk from its first track to its end.
#pragma once

#include "player/plugin.h"

namespace sc68plugin {
// The plug-in's record. Creates the engine once; ends the process with -1
// when it cannot.
Plugin* get_plugin();
}
