// The flags the plug-in, the bridge, the hand-off and the core share across
// the main, audio and emulator threads.
#pragma once

#include <atomic>

namespace uadeplugin {

extern std::atomic<int> quit_program;        // the song is over or none plays
extern std::atomic<int> uade_reboot;         // the CPU run must return
extern std::atomic<int> uade_audio_output;   // the Amiga player's sound has started
extern std::atomic<int> uade_audio_skip;     // bytes dropped before it started
extern std::atomic<int> uade_time_critical;  // speed hack
extern std::atomic<int> uade_debug;          // score faults enter the debugger

}  // namespace uadeplugin
