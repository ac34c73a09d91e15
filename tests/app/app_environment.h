// One PlayerApp for a whole test binary, built in a working directory of its
// own with a recording fake plug-in, as main builds it (the_app set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/player_app.h"

namespace app_test {

// What the fake plug-in saw. It takes names ending in ".fake", ".kss" and
// ".vgm" (a file-only plug-in: archive members reach it as temporary files),
// fails files whose name contains "bad", and plays 3 subtunes of
// `song_length_ms` each.
struct FakeLog {
    std::vector<std::string> started; // paths given to init_file
    std::vector<bool> companion_seen; // the ".m3u" beside each started file existed
    int song_length_ms = 60000;
    // The fake's stereo frames: (left, right) for 16 frames, then both negated
    // for 16 frames, and so on; silence by default.
    int16_t left = 0, right = 0;
};
FakeLog& fake_log();

// Writes a file (folders are made as needed), relative to the working directory.
void write_file(const std::string& path, const std::string& text);
// Runs a shell command in the working directory; its exit code.
int shell(const std::string& command);
// The absolute path of the working directory.
const std::string& work_path();

// Stops the song and empties the play list; the browser shows the start folder.
void reset_app();

} // namespace app_test
