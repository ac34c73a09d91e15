// Video-game and home-computer chip music (NSF, NSFE, SPC, GYM, VGM/VGZ, SAP,
// HES, KSS, GBS, AY) through game-music-emu, at 44100 Hz stereo. Every track
// is a subtune; a ".m3u" beside the song replaces the file's track list.
#pragma once

#include "player/plugin.h"

namespace gmeplugin {
// The plug-in's record, or NULL when it stays out of the registry.
Plugin* get_plugin();
}
