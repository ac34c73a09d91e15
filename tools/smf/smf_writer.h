// A small Standard MIDI File writer for our fixtures, demo and benchmark songs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smf {

struct Event {
    uint32_t tick;
    std::vector<uint8_t> bytes;  // status and data, or FF, type, length, data
};

// Events in any order; the writer sorts them by tick (stable) and ends the
// track after its last event.
struct Track {
    std::vector<Event> events;

    void note(uint32_t tick, uint32_t ticks, int channel, int key, int velocity = 100);
    void program(uint32_t tick, int channel, int program);
    void controller(uint32_t tick, int channel, int number, int value);
    // Microseconds per quarter note.
    void tempo(uint32_t tick, uint32_t microseconds);
    void meta_text(uint32_t tick, int type, const std::string& text);
    void text(uint32_t tick, const std::string& value) { meta_text(tick, 0x01, value); }
    void copyright(uint32_t tick, const std::string& value) { meta_text(tick, 0x02, value); }
    // Ends the track at tick instead of at its last event.
    void end_at(uint32_t tick) { end_tick = tick; }

    uint32_t end_tick = 0;
};

struct Song {
    int format = 1;  // 0: one track; 1: tracks played together
    int division = 96;  // ticks per quarter note
    std::vector<Track> tracks;
};

std::vector<uint8_t> write(const Song& song);

// Milliseconds from the start to tick, following the tempo events of the
// song (120 beats a minute until the first).
double tick_to_ms(const Song& song, uint32_t tick);
// The last tick at which any track ends.
uint32_t last_tick(const Song& song);

// The demo folder's song: a melody, bass and drums with a title and a copyright.
Song demo_song();
// About seconds of all 16 channels playing at once, many notes each.
Song busy_song(int seconds);

}  // namespace smf
