// An Atari ST as its music replays see it: a 68000 at 8 MHz with RAM from
// address 0, the YM2149 at 0xFF8800/0xFF8802 and the MFP 68901 at 0xFFFA01,
// run by one scheduler from the CPU's cycle count.
//
// A replay is a block of 68000 code loaded at some address with three entry
// points: +0 init (d0 = track number), +4 exit, +8 play. The machine calls
// init once, then play at the track's frame rate; timer interrupts the replay
// sets up run in between. Emulated code is untrusted: every call has a cycle
// budget, and an access outside RAM and the devices, an illegal instruction or
// an address error ends the track with a fault text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emu/atarist/mfp68901.h"
#include "emu/m68k/m68k.h"
#include "emu/ym2149/ym2149.h"

namespace atarist {

constexpr uint32_t kCpuClock = 8010613;  // PAL Atari ST

class Machine : public m68k::Bus {
  public:
    // ram: ram_size bytes the caller owns (at least 64 KiB), mapped from 0.
    Machine(uint8_t* ram, uint32_t ram_size, uint32_t output_rate);
    ~Machine() override;

    // Copies bytes into RAM at address; false when they do not fit.
    bool load(uint32_t address, const uint8_t* bytes, uint32_t size);
    // Resets CPU and devices and calls the replay's init at `replay` with the
    // track number in d0; false (with a fault text) when init faults or does
    // not return within its budget.
    bool start(uint32_t replay, uint32_t track, uint32_t frame_rate);
    // Renders count mono samples, calling play every frame; false once the
    // replay has faulted (the rest of out is silence).
    bool render(int16_t* out, int count);
    const std::string& fault() const { return fault_; }

    m68k::Cpu& cpu() { return *cpu_; }
    ym2149::Chip& ym() { return ym_; }
    Mfp68901& mfp() { return mfp_; }

    // Bus
    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    int acknowledge_interrupt(int level) override;

  private:
    void install_vectors();
    void prepare_call(uint32_t routine);
    void go_idle();
    // Runs the CPU, the MFP and the YM for `cycles` CPU cycles.
    void run_for(uint32_t cycles);
    void fail(const std::string& why);
    bool in_ram(uint32_t address, uint32_t size) const { return uint64_t(address) + size <= ram_size_; }

    uint8_t* ram_;
    uint32_t ram_size_;
    std::unique_ptr<m68k::Cpu> cpu_;
    ym2149::Chip ym_;
    Mfp68901 mfp_;
    uint8_t ym_select_ = 0;
    uint64_t mfp_remainder_ = 0, ym_remainder_ = 0;

    uint32_t replay_ = 0;
    uint32_t frame_cycles_ = 0, frame_left_ = 0;
    bool returned_ = false, in_play_ = false, idle_ = false;
    int late_frames_ = 0;
    std::string fault_;
};

}  // namespace atarist
