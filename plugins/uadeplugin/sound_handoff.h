// Hands the emulator thread's sound to the player's audio callback, one
// 8192-byte block at a time: the producer fills one block while the consumer
// copies the block finished before it, so the sound runs one block behind.
// Before the Amiga player starts its output, frames are counted and dropped.
#pragma once

#include <cstdint>

namespace uadeplugin {

constexpr int kSoundBlockBytes = 8192;
// Three seconds of 44100 Hz stereo 16-bit: a player that never says its
// output started is heard after that much sound.
constexpr int kAudioSkipLimit = 529200;

// Empties both blocks (the first take is silence).
void init_sound();
// Producer: one stereo frame.
void store_sound_frame(int16_t left, int16_t right);
// Consumer: copies the next finished block into destination (bytes beyond
// one block are zero) and returns true; false at once while the output has
// not started, a flush is pending or the song stops, and after waiting when
// the song stops meanwhile.
bool read_sound_buffer(uint8_t* destination, int bytes);
// Drops what is queued: the producer starts again with empty blocks at its
// next frame and the consumer gets silence until then. Any thread.
void flush_sound();
// Wakes both sides after the stop flag was set.
void release_sound();

}  // namespace uadeplugin
