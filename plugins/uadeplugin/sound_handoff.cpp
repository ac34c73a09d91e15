#include "plugins/uadeplugin/sound_handoff.h"

#include <SDL/SDL_mutex.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "plugins/uadeplugin/uade_flags.h"

namespace uadeplugin {

namespace {

constexpr int kSlots = kReadyBlocks + 1;  // the ready ones and the one in progress

// The producer writes only into slots[writing], which is (first + ready) %
// kSlots, without the lock; the counts, the flush request and the waits are under the lock.
// Only the producer applies a flush, so a slot is never written while it is
// copied.
struct HandOff {
    uint8_t slots[kSlots][kSoundBlockBytes];
    int first = 0;   // the oldest ready slot
    int ready = 0;   // finished slots from `first` on
    int taken = 0;   // bytes of the oldest ready slot already copied
    int writing = 0; // the slot in progress, the producer's own
    int fill = 0;    // bytes in it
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

void reset_ring(HandOff& h)
{
    h.first = h.ready = h.taken = h.writing = h.fill = 0;
    h.flush_requested = false;
}

// Hands the block over, then waits while the ring is full.
void finish_sound_buffer(HandOff& h)
{
    SDL_mutexP(h.lock);
    h.ready++;
    h.writing = (h.writing + 1) % kSlots;
    SDL_CondSignal(h.data_available);
    while (!quit_program && !h.flush_requested && h.ready == kReadyBlocks)
        SDL_CondWait(h.callback_done, h.lock);
    if (h.flush_requested)
        reset_ring(h);
    h.fill = 0;
    SDL_mutexV(h.lock);
}

// Waits for a finished block (after a flush, one made after it); the lock
// is held.
void wait_for_block(HandOff& h)
{
    const auto started = std::chrono::steady_clock::now();
    while (!quit_program && (h.flush_requested || h.ready == 0)) {
        if (uade_audio_output) {
            SDL_CondWait(h.data_available, h.lock);
            continue;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started).count();
        if (waited >= kFirstSoundWaitMs)
            return;
        SDL_CondWaitTimeout(h.data_available, h.lock, Uint32(kFirstSoundWaitMs - waited));
    }
}

}  // namespace

void init_sound()
{
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    reset_ring(h);
    SDL_mutexV(h.lock);
}

void store_sound_frame(int16_t left, int16_t right)
{
    HandOff& h = hand_off();
    if (h.flush_requested) {
        SDL_mutexP(h.lock);
        reset_ring(h);
        SDL_mutexV(h.lock);
    }
    uint8_t* at = h.slots[h.writing] + h.fill;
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

int read_sound_buffer(uint8_t* destination, int bytes)
{
    HandOff& h = hand_off();
    SDL_mutexP(h.lock);
    wait_for_block(h);
    int copied = 0;
    while (!h.flush_requested && h.ready > 0 && copied < bytes) {
        const int part = std::min(bytes - copied, kSoundBlockBytes - h.taken);
        std::memcpy(destination + copied, h.slots[h.first] + h.taken, size_t(part));
        copied += part;
        h.taken += part;
        if (h.taken == kSoundBlockBytes) {
            h.taken = 0;
            h.first = (h.first + 1) % kSlots;
            h.ready--;
        }
    }
    if (copied)
        SDL_CondSignal(h.callback_done);
    SDL_mutexV(h.lock);
    return copied;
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
