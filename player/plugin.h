// The record every decoder plug-in presents to the playback engine.
//
// One static instance per plug-in unit, returned by that unit's get_plugin().
// Entry points run on the main thread under the SDL audio lock, or on the
// audio thread (fill_buffer, close_song, set_position(0, n)); can_handle runs
// unlocked on the main thread. See MusicPlayer for who calls what when.
#pragma once

#include <cstdint>
#include <string>

struct Plugin {
    const char* name;  // display name, e.g. "mpg123"

    // Start a song from bytes in memory. The bytes belong to the caller: copy
    // what is needed before returning. Negative on failure.
    int (*init_data)(const char* name, const uint8_t* data, int size);
    // Start a song from a file. Negative on failure.
    int (*init_file)(const char* path);
    // ms == 0: start subtune `subtune` (0-based) from its beginning.
    // ms != 0: relative seek by ms milliseconds; returns the ms actually moved.
    // With no song open: returns 0 and does nothing.
    int (*set_position)(int ms, int subtune);
    // Writes up to `bytes` bytes of signed 16-bit little-endian samples;
    // returns the bytes written, 0 at the end of the song (or with no song open).
    int (*fill_buffer)(uint8_t* buf, int bytes);
    // Non-zero when the plug-in takes a file of this name. Decides from the
    // name alone; opens nothing, changes nothing.
    int (*can_handle)(const char* name);
    // Ends the song and frees its decoder; harmless with no song open and twice.
    void (*close_song)();

    int frequency;  // output rate in Hz
    int channels;   // 1 or 2
    int length;     // ms; -1 unknown, 0 endless
    int subtunes;   // number of subtunes, 1 for an ordinary song
    int subtune;    // subtune now playing, 0-based
    int clockfreq;  // wanted CPU clock in MHz, 0 for no wish

    // Song information: up to kMaxInfo label/value pairs, owned by the unit.
    std::string* info_keys;
    std::string* info_values;
    int info_count;
};

constexpr int kMaxInfo = 5;

using PluginRegistration = Plugin* (*)();
