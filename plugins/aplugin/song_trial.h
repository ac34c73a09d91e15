// AdPlug's loaders and length scan crash, hang or grow without end on some
// damaged files. A song is therefore loaded and scanned first in a child
// process (child_trial.h); the plug-in loads in-process only what loaded
// cleanly there, and takes the child's length.
#pragma once

#include <adplug/player.h>

#include <cstdint>
#include <string>

#include "plugins/aplugin/child_trial.h"
#include "plugins/aplugin/tick_span.h"

namespace aplugin {

// Where a length scan stops: a song still playing there (most loop for
// ever) is taken as this long.
constexpr int64_t kLongestScanMs = 600000;
constexpr int64_t kLongestScanSamples = kLongestScanMs * kEmulatorRate / 1000;

// The length of `subsong` by the clock the plug-in plays with: up to the tick
// that says the song is over, or to the first tick at or past the longest
// scan, which is not played. Ticks after that are untried.
int64_t scan_length_ms(CPlayer& player, int subsong);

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
