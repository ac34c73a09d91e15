// AdPlug's loaders and length scan crash, hang or grow without end on some
// damaged files. A song is therefore loaded and scanned first in a child
// process (child_trial.h); the plug-in loads in-process only what loaded
// cleanly there, and takes the child's length.
#pragma once

#include <string>

#include "plugins/aplugin/child_trial.h"

namespace aplugin {

// What the library needs at most for one file's load and length scan.
constexpr ChildBudget kSongBudget{5000, size_t(32) << 20};

struct SongTrial {
    bool loaded;
    unsigned long length_ms;  // of the subsong asked for, when loaded
    const char* failure;      // why it did not load, for the log
};

// Loads the file with the player factory on a silent chip and scans the
// length of `subsong` (-1: the one the player starts with), in a child.
SongTrial try_song(const std::string& path, int subsong, const ChildBudget& budget = kSongBudget);

}  // namespace aplugin
