// Amiga music through the Amiga emulator core, run as a thread of the player
// for each song. Songs are recognised by content, name prefix or extension;
// "eagleplayer.conf" names the Amiga player of each format, "players/" holds
// the players and "score" starts them.
#pragma once

#include "player/plugin.h"

namespace uadeplugin {
// The plug-in's record, or NULL when no emulator core is built in. Ends the
// process with -1 when "formats.db" has no "[UADE]" section.
Plugin* get_plugin();
}
