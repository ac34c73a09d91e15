// Hands the emulator thread's sound to the player's audio callback in
// 8192-byte blocks through a ring of a few blocks: the producer fills one
// while the consumer copies those finished before it. Before the Amiga player
// starts its output, frames are counted and dropped.
#pragma once

#include <cstdint>

namespace uadeplugin {

constexpr int kSoundBlockBytes = 8192;
// Finished blocks the ring holds: the largest request the player makes.
constexpr int kReadyBlocks = 4;
// Three seconds of 44100 Hz stereo 16-bit: a player that never says its
// output started is heard after that much sound.
constexpr int kAudioSkipLimit = 529200;
// How long a take waits for the machine's first sound (ms).
constexpr int kFirstSoundWaitMs = 2000;

// Empties the ring. No producer may run.
void init_sound();
// Producer: one stereo frame.
void store_sound_frame(int16_t left, int16_t right);
// Consumer: copies up to `bytes` of finished sound into destination and
// returns the bytes copied (whole blocks when bytes is a multiple of one),
// never padding. With nothing finished, or a flush pending, it waits for the
// producer: without a time limit once the output has started, up to
// kFirstSoundWaitMs before. 0 when nothing came in that time, or when the
// song stopped and everything finished was taken.
int read_sound_buffer(uint8_t* destination, int bytes);
// Drops what is queued: the producer starts again with an empty ring at its
// next frame. Any thread.
void flush_sound();
// Wakes both sides after the stop flag was set.
void release_sound();

}  // namespace uadeplugin
