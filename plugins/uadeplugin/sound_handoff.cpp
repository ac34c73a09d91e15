#include "plugins/uadeplugin/sound_handoff.h"

#include <SDL/SDL_mutex.h>

#include <atomic>
#include <cstring>

#include "plugins/uadeplugin/uade_flags.h"

namespace uadeplugin {

namespace {

// The producer writes only into buffers[block] (block != play) without the
// lock; the indices, the flush request and the waits are under the lock.
// Only the producer moves `block` or applies a flush, so a buffer is never
// written while it is copied.
struct HandOff {
    uint8_t buffers[2][kSoundBlockBytes];
    int block = 1;  // the buffer the producer fills
    int play = 0;   // the buffer the consumer copies next
    int fill = 0;   // bytes in the block
    std::atomic<bool> flush_requested{false};
    SDL_mutex* lock = nullptr;
    SDL_cond* data_available = nullptr;
    SDL_cond* callback_done = nullptr;
};

HandOff& hand_off()
{
    static HandOff h;
    if (!h.lock) {
        h.lock = SDL_CreateMutex();
        h.data_available = SDL_CreateCond();
        h.callback_done = SDL_CreateCond();
    }
    return h;
}

void reset_buffers(HandOff& h)
{
    std::memset(h.buffers, 0, sizeof h.buffers);
    h.play = 0;
    h.block = 1;
    h.fill = 0;
    h.flush_requested = false;
}

// Waits until the consumer has taken the block before this one, then starts
// the next block in the other buffer.
void finish_sound_buffer(HandOff& h)
{
    SDL_mutexP(h.lock);
    SDL_CondSignal(h.data_available);
    while (!quit_program && !h.flush_requested && h.play != h.block)
        SDL_CondWait(h.callback_done, h.lock);
    if (h.flush_requested) {
        reset_buffers(h);
    } else {
        h.block = 1 - h.play;
        h.fill = 0;
    }
    SDL_mutexV(h.lock);
}

}  // namespace

void init_sound()
{
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    reset_buffers(h);
    SDL_mutexV(h.lock);
}

void store_sound_frame(int16_t left, int16_t right)
{
    HandOff& h = hand_off();
    if (h.flush_requested) {
        SDL_mutexP(h.lock);
        reset_buffers(h);
        SDL_mutexV(h.lock);
    }
    uint8_t* at = h.buffers[h.block] + h.fill;
    at[0] = uint8_t(uint16_t(left));
    at[1] = uint8_t(uint16_t(left) >> 8);
    at[2] = uint8_t(uint16_t(right));
    at[3] = uint8_t(uint16_t(right) >> 8);
    h.fill += 4;
    if (uade_audio_output) {
        if (h.fill >= kSoundBlockBytes)
            finish_sound_buffer(h);
        return;
    }
    uade_audio_skip += h.fill;
    h.fill = 0;
    if (uade_audio_skip >= kAudioSkipLimit)
        uade_audio_output = 1;
}

bool read_sound_buffer(uint8_t* destination, int bytes)
{
    if (!uade_audio_output || quit_program)
        return false;
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    while (!quit_program && !h.flush_requested && h.play == h.block)
        SDL_CondWait(h.data_available, h.lock);
    const bool take = !quit_program && !h.flush_requested && h.play != h.block;
    if (take) {
        const int block = bytes < kSoundBlockBytes ? bytes : kSoundBlockBytes;
        std::memcpy(destination, h.buffers[h.play], size_t(block));
        std::memset(destination + block, 0, size_t(bytes - block));
        h.play = h.block;
        SDL_CondSignal(h.callback_done);
    }
    SDL_mutexV(h.lock);
    return take;
}

void flush_sound()
{
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    h.flush_requested = true;
    SDL_CondSignal(h.data_available);
    SDL_CondSignal(h.callback_done);
    SDL_mutexV(h.lock);
}

void release_sound()
{
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    SDL_CondBroadcast(h.data_available);
    SDL_CondBroadcast(h.callback_done);
    SDL_mutexV(h.lock);
}

}  // namespace uadeplugin
