// Tracker modules (MOD, S3M, XM, IT and about twenty other formats) through
// libmodplug, from the whole file in memory, at 44100 Hz stereo. One subtune,
// no seeking; the length is the library's and the player ends the song there.
#pragma once

#include "player/plugin.h"

namespace modplugin {
// The plug-in's record. Never fails.
Plugin* get_plugin();
}
