// Paula's four audio DMA channels and their band-limited output.
//
// Time is counted in CPU cycles (7.09 MHz PAL, 7.16 MHz NTSC); a channel emits
// one byte of its sample every `period` colour clocks (two CPU cycles each). Each channel
// has its own step buffer, so the four contributions leave separately.
#pragma once

#include <cstdint>
#include <functional>

#include "emu/ym2149/step_buffer.h"

namespace amiga {

class Paula {
public:
    static constexpr uint32_t kCpuClock = 7093790;      // PAL
    static constexpr uint32_t kNtscCpuClock = 7159090;
    static constexpr int kOutputRate = 44100;

    // read_word: a chip-memory word for DMA; raise_interrupt: INTREQ bit 7 + channel.
    Paula(std::function<uint16_t(uint32_t)> read_word, std::function<void(int)> raise_interrupt);

    void reset();
    // The CPU clock that times the output (kCpuClock or kNtscCpuClock); clears the output.
    void set_clock(uint32_t cpu_clock);
    // Register writes at CPU cycle `now` (offset from 0xDFF0A0 + 16 * channel).
    void write_register(int channel, int offset, uint16_t value, uint64_t now);
    // DMACON's audio bits (DMAEN already folded in) changed at `now`.
    void set_dma(unsigned enabled_mask, uint64_t now);
    // ADKCON's attach bits (low byte).
    void set_attach(unsigned adkcon) { attach_ = adkcon & 0xFF; }
    // The LED low-pass filter on or off.
    void set_filter(bool on) { filter_ = on; }

    // Runs the channels to CPU cycle `until`.
    void advance(uint64_t until);
    // Output frames complete up to `until` (after advance).
    int frames_ready(uint64_t until) const;
    // Moves `count` complete frames out: out[frame][channel], LED filter applied.
    void read_frames(int count, int32_t (*out)[4]);
    // CPU cycles until a channel's next byte, or a large number when all idle.
    uint64_t next_event(uint64_t now) const;
    // Whether any channel plays.
    bool playing() const { return dma_mask_ != 0; }

private:
    struct Channel {
        uint32_t location = 0;     // latched start
        uint16_t length = 0;       // latched length in words
        uint16_t period = 0;
        uint16_t volume = 0;
        uint32_t pointer = 0;      // DMA position
        uint32_t remaining = 0;    // words left in the block
        uint16_t data = 0;         // the word being played
        int bytes_left = 0;        // of data
        uint64_t next = 0;         // cycle of the next byte
        bool manual = false;       // playing a word written by the CPU
        int8_t sample = 0;
        int level = 0;             // current output
    };

    void start_channel(int n, uint64_t now);
    void fetch(int n);
    void emit_byte(int n);
    void set_level(int n, int level, uint64_t at);
    uint32_t period_cycles(const Channel& c) const;

    std::function<uint16_t(uint32_t)> read_word_;
    std::function<void(int)> raise_interrupt_;
    Channel channels_[4];
    ym2149::StepBuffer buffers_[4];
    uint32_t clock_ = kCpuClock;
    unsigned dma_mask_ = 0;
    unsigned attach_ = 0;
    bool filter_ = false;
    int32_t filtered_[4] = {};
};

}  // namespace amiga
