// Standard MIDI files with Gravis UltraSound patches, at 44100 Hz stereo.
// The patches come from the first "timidity.cfg" that reads: the one in the
// working directory's "timidity" folder, "/usr/local/lib/timidity", "/etc".
#pragma once

#include "player/plugin.h"

namespace timidityplugin {
// The plug-in's record, or NULL when it stays out of the registry.
Plugin* get_plugin();
}
