// The custom chips a replay routine touches, apart from Paula's audio: DMACON,
// INTENA/INTREQ and the interrupt level they give the CPU, the beam counter
// with its vertical blank (50 Hz PAL, 60 Hz NTSC), and ADKCON.
#pragma once

#include <cstdint>

#include "emu/amiga/paula.h"

namespace amiga {

class Custom {
public:
    static constexpr uint32_t kCyclesPerLine = 454;      // PAL: 227 colour clocks
    static constexpr uint32_t kLinesPerFrame = 313;
    static constexpr uint32_t kNtscCyclesPerLine = 455;  // NTSC: 227.5 colour clocks
    static constexpr uint32_t kNtscLinesPerFrame = 262;

    explicit Custom(Paula& paula) : paula_(paula) {}

    void reset();
    // PAL or NTSC beam geometry; takes effect from the next frame on.
    void set_ntsc(bool ntsc);
    uint32_t cycles_per_line() const { return cycles_per_line_; }
    uint16_t read(uint32_t offset) const;
    void write(uint32_t offset, uint16_t value, uint64_t now);
    // Moves the beam; raises VERTB at each frame start.
    void advance(uint32_t cycles);
    uint32_t next_event() const { return cycles_per_frame() - beam_; }
    // Vertical blanks seen (CIA A counts them on its TOD input).
    uint64_t frames() const { return frames_; }

    void request(uint16_t bits) { intreq_ |= bits & 0x7FFF; }
    // The CPU interrupt level INTENA and INTREQ give (0: none).
    int interrupt_level() const;

private:
    static uint16_t set_clear(uint16_t old, uint16_t value);
    uint32_t cycles_per_frame() const { return cycles_per_line_ * lines_per_frame_; }

    Paula& paula_;
    uint16_t dmacon_ = 0, intena_ = 0, intreq_ = 0, adkcon_ = 0;
    uint32_t cycles_per_line_ = kCyclesPerLine, lines_per_frame_ = kLinesPerFrame;
    uint32_t beam_ = 0;  // CPU cycles into the frame
    uint64_t frames_ = 0;
};

}  // namespace amiga
