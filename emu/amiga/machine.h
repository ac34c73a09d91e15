// The Amiga 500 as a music player needs it: chip RAM, the custom chips, Paula,
// two CIAs and a 68000, driven by one scheduler on the CPU's cycle count.
//
// Memory map: chip RAM from 0 (its configured size), CIA A at 0xBFE001 (odd
// bytes), CIA B at 0xBFD000 (even bytes), custom registers at 0xDFF000.
// Anything else is unmapped: touching it ends the song.
//
// Host traps (line-A opcodes the score uses; registers in, registers out):
//   0xA001 relocate: a0 hunk file, d0 its size, a1 destination, d1 room
//          -> d0 first hunk's address (0: refused, a log line says why),
//             d1 bytes used.
//   0xA002 machine: -> d0 chip memory size, d1 CIA E clock in Hz,
//          d2 vertical blanks a second.
//   0xA003 load segments: as 0xA001, but laid out as an AmigaDOS segment
//          list -> d0 its BCPL pointer (0: refused), d1 bytes it needs
//          (also when refused for room; 0 when not a hunk file). Room 0
//          only measures, without a log line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/amiga/cia.h"
#include "emu/amiga/custom.h"
#include "emu/amiga/hunk_loader.h"
#include "emu/amiga/paula.h"
#include "emu/m68k/m68k.h"

namespace amiga {

// What the machine tells the outside.
struct MachineHost {
    std::function<void()> message;                            // TRAP #5
    std::function<void(const char* reason, int kill)> song_end;
    std::function<void(const int32_t channels[4])> frame;     // one 44.1 kHz frame
    std::function<bool()> should_stop;                        // tested between slices
};

class Machine : public m68k::Bus {
public:
    static constexpr uint32_t kChipUnit = 512 * 1024;
    // Emulated time without sound or a score message after which the player counts as hung.
    static constexpr uint64_t kRunawayCycles = uint64_t(Paula::kCpuClock) * 30;

    explicit Machine(MachineHost host);
    ~Machine() override;

    // Builds chip RAM of `bytes` (rounded to 512 KiB units, 512 KiB to 2 MiB), cleared.
    void build_memory(uint32_t bytes);
    void free_memory();
    uint32_t chip_size() const { return uint32_t(chip_.size()); }
    bool valid_address(uint32_t address, uint32_t size) const;
    uint8_t* real_address(uint32_t address) { return chip_.data() + address; }

    void set_stack_and_pc(uint32_t stack, uint32_t pc);
    // NTSC (60 Hz, 7.16 MHz) or PAL (50 Hz, 7.09 MHz) timing, kept across
    // resets. Changing it clears the sound output: set it before running.
    void set_ntsc(bool ntsc);
    uint32_t cpu_clock() const { return ntsc_ ? Paula::kNtscCpuClock : Paula::kCpuClock; }
    // A fresh CPU (supervisor, mask 7, the stack and pc set before) and chips.
    void reset();
    // Runs until the host says stop.
    void run();
    // Runs this many CPU cycles at most (tests).
    void run_for(uint64_t cycles);

    m68k::Cpu& cpu() { return *cpu_; }
    Custom& custom() { return custom_; }
    Cia& cia_a() { return cia_a_; }
    Cia& cia_b() { return cia_b_; }

    // m68k::Bus
    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;

private:
    void slice(uint64_t limit);
    void advance_devices(uint32_t cycles);
    void update_interrupts();
    void flush_frames();
    bool on_exception(int vector);
    bool on_line_a(uint16_t opcode);
    void host_relocate(HunkLayout layout);
    void host_machine();
    void invalid_access(uint32_t address);
    void end_song(const char* reason, int kill);
    uint16_t chip_word(uint32_t address) const;

    MachineHost host_;
    std::vector<uint8_t> chip_;
    Paula paula_;
    Custom custom_;
    Cia cia_a_, cia_b_;
    std::unique_ptr<m68k::Cpu> cpu_;
    uint32_t start_stack_ = 0, start_pc_ = 0;
    uint64_t now_ = 0;
    uint64_t last_activity_ = 0;
    uint64_t frames_seen_ = 0;
    uint32_t line_phase_ = 0;
    bool ended_ = false;
    bool ntsc_ = false;
};

}  // namespace amiga
