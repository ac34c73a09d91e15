// An Atari ST as its music replays see it: a 68000 at 8 MHz with RAM from
// address 0, the YM2149 at 0xFF8800/0xFF8802 and the MFP 68901 at 0xFFFA01,
// run by one scheduler from the CPU's cycle count; as an STE, also the DMA
// sound at 0xFF8900 with the Microwire interface, mixed with the YM in stereo.
//
// A replay is a block of 68000 code loaded at some address with three entry
// points: +0 init (d0 = track number), +4 exit, +8 play. The machine calls
// init once (the music starts when it returns, however long it took), then
// play at the track's frame rate of machine time with the interrupt mask at
// the MFP's level 6, as TOS's timer C would; timer interrupts the replay sets
// up run in between.
// A play that found no idle moment for a whole frame interrupts whatever
// runs. Writes to the YM and the MFP take effect at the end
// of the instruction that makes them, so the sound follows the CPU's cycles;
// as on the ST's bus, every instruction takes a whole number of 4-cycle slots.
// Emulated code is untrusted: every call has a cycle budget, and an access
// outside RAM and the devices, an illegal instruction or an address error
// ends the track with a fault text naming the kind, the address and the PC,
// unless the replay installed its own handler for that exception.
//
// The TOS services replays call are served by the host: TRAP #1 (GEMDOS),
// TRAP #13 (BIOS) and TRAP #14 (XBIOS) point at a line-A opcode followed by an
// RTE in low RAM, handled in the CPU's line-A hook with the caller's arguments
// read from its stack and the result in d0:
//   GEMDOS 0x20 Super: returns the old stack; a no-op in supervisor mode, from
//   user mode a return into supervisor mode; Super(1) asks (-1 supervisor);
//   0x30 Sversion; 0x48 Malloc, 0x44 Mxalloc, 0x49 Mfree and 0x4A Mshrink on
//   the RAM between the loaded music and the screen (see memory_pool.h);
//   BIOS 5 Setexc: sets a vector (unless -1), returns the old one;
//   XBIOS 2 Physbase and 3 Logbase (the screen below the top of RAM),
//   13 Mfpint, 26 Jdisint, 27 Jenabint, 28 Giaccess (YM register read,
//   or write with bit 7 of the register number), 31 Xbtimer (control, data and
//   vector of an MFP timer, its interrupt enabled), 32 Dosound (a sound script
//   stepped at every vertical blank), 37 Vsync (returns at once), 38 Supexec.
// Other calls return 0 (GEMDOS: -32, invalid function) and do nothing.
// As TOS 1.06 does, the machine keeps a cookie jar (pointer at 0x5A0) with
// _CPU, _VDO, _SND and _MCH for an ST or an STE, and an OS header at _sysbase.
// A 50 Hz vertical blank raises level 4 (vector 0x70): its handler counts
// _frclock (0x466) and _vbclock (0x462), steps Dosound and calls the
// _vblqueue (0x456, _nvbls entries at 0x454) while vblsem (0x452) is set.
// MFP timer C runs at 200 Hz as under TOS: it counts _hz_200 (0x4BA) and calls
// etv_timer (0x400) every fourth tick with _timr_ms (20) on the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emu/atarist/memory_pool.h"
#include "emu/atarist/mfp68901.h"
#include "emu/atarist/microwire.h"
#include "emu/atarist/ste_dma.h"
#include "emu/m68k/m68k.h"
#include "emu/ym2149/ym2149.h"

namespace atarist {

// A PAL Atari ST: the 32.084988 MHz master clock over 4 for the 68000, over
// 16 for the YM2149 (50.05 frames a second of 313 lines of 512 cycles).
constexpr uint32_t kCpuClock = 8021247;
constexpr uint32_t kCpuCyclesPerYmCycle = 4;
constexpr uint32_t kYmClock = (kCpuClock + kCpuCyclesPerYmCycle / 2) / kCpuCyclesPerYmCycle;

class Machine : public m68k::Bus {
  public:
    // Line-A opcodes of the host's TOS handlers and of the vertical blank's Dosound step.
    static constexpr uint16_t kGemdosOpcode = 0xA0F1, kBiosOpcode = 0xA0FD, kXbiosOpcode = 0xA0FE,
                              kDosoundOpcode = 0xA0F4;
    // ram: ram_size bytes the caller owns (at least 64 KiB, even), mapped from 0.
    Machine(uint8_t* ram, uint32_t ram_size, uint32_t output_rate);
    ~Machine() override;

    // Copies the music into RAM at address (it stays in use; GEMDOS hands out
    // the RAM above it); false when it does not fit.
    bool load(uint32_t address, const uint8_t* bytes, uint32_t size);
    // Resets CPU and devices and calls the replay's init at `replay` with the
    // track number in d0; false (with a fault text) when init faults or does
    // not return within its budget. ste maps the DMA sound.
    bool start(uint32_t replay, uint32_t track, uint32_t frame_rate, bool ste = false);
    // Renders count stereo frames (left, right), calling play every frame;
    // false once the replay has faulted (the rest of out is silence).
    bool render(int16_t* out, int count);
    const std::string& fault() const { return fault_; }

    m68k::Cpu& cpu() { return *cpu_; }
    ym2149::Chip& ym() { return ym_; }
    Mfp68901& mfp() { return mfp_; }
    SteDma& dma() { return dma_; }
    // CPU cycles since start, interrupt acknowledge waits included.
    uint64_t time() const { return time_; }
    // Where TOS keeps the screen: the top 32 KiB of RAM.
    uint32_t screen_base() const { return ram_size_ - kScreenBytes; }

    // Bus
    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    int acknowledge_interrupt(int level) override;

  private:
    static constexpr uint32_t kScreenBytes = 0x8000;
    enum class Device : uint8_t { Ym, Mfp, Microwire };
    struct DeviceWrite {
        Device device;
        uint8_t reg, value;  // reg: the register's number, the Microwire's offset
    };

    void install_vectors();
    void install_cookie_jar();
    void install_system_variables();
    // TOS calls (tos_calls.cpp); the frame of the trap is on the supervisor stack.
    bool serve_host_opcode(uint16_t opcode);
    uint32_t trap_arguments();
    uint32_t gemdos(uint32_t args);
    uint32_t bios(uint32_t args);
    uint32_t xbios(uint32_t args);
    uint32_t xbtimer(int timer, uint8_t control, uint8_t data, uint32_t vector);
    void set_mfp_interrupt(int channel, bool enabled);
    uint32_t mfp_vector_address(int channel);
    void dosound_step();
    uint32_t peek32(uint32_t address) { return uint32_t(read16(address)) << 16 | read16(address + 2); }
    void poke32(uint32_t address, uint32_t value);
    int update_interrupt_level();  // the level the CPU now sees
    void prepare_call(uint32_t routine);
    void go_idle();
    void start_play_when_idle();
    void interrupt_with_play();
    void count_display_ends(uint32_t from, uint32_t to);
    void advance_mfp(uint32_t at, uint32_t cycles);
    void count_mfp_ticks(uint32_t cycles);
    // Ends the CPU's run after this instruction.
    void stop_cpu();
    // Runs the CPU for at least `cycles` on the ST's bus; the cycles used.
    uint32_t run_cpu(uint32_t cycles);
    // Runs the CPU, the MFP and the YM for `cycles` CPU cycles.
    void run_for(uint32_t cycles);
    void fail(const std::string& why);
    void fail_access(const char* kind, uint32_t address);
    void fail_exception();
    // An access where the machine has nothing: a bus error for a replay with
    // its own handler, else the end of the track.
    void no_device(const char* kind, uint32_t address);
    bool replay_handles(int vector);
    bool ste_register(uint32_t address) const;
    void queue_write(Device device, uint8_t reg, uint8_t value);
    void apply_device_writes();
    void run_ym();
    uint8_t read_ym();
    bool in_ram(uint32_t address, uint32_t size) const { return uint64_t(address) + size <= ram_size_; }

    uint8_t* ram_;
    uint32_t ram_size_;
    std::unique_ptr<m68k::Cpu> cpu_;
    ym2149::Chip ym_;
    Mfp68901 mfp_;
    SteDma dma_;
    Microwire microwire_;
    MemoryPool memory_;
    bool ste_ = false;
    uint8_t ste_video_[256] = {};  // STE video registers, read back as written
    uint64_t time_ = 0;
    uint32_t acknowledge_wait_ = 0;  // cycles of the last interrupt acknowledge
    DeviceWrite device_writes_[32];  // of the instruction running
    int device_write_count_ = 0;
    int fault_vector_ = 0;
    uint32_t fault_pc_ = 0;
    uint32_t music_start_ = 0, music_size_ = 0;
    std::unique_ptr<int16_t[]> mono_;
    uint8_t ym_select_ = 0;
    uint32_t mfp_remainder_ = 0;  // the fraction of an MFP tick counted (see count_mfp_ticks)
    uint64_t ym_remainder_ = 0;  // CPU cycles the YM has not run yet
    uint32_t vbl_left_ = 0;
    bool vbl_pending_ = false;
    // Dosound: the script's next byte (0 = idle), ticks to wait, the 0x80 value.
    uint32_t sound_script_ = 0;
    uint32_t sound_wait_ = 0;
    uint8_t sound_value_ = 0;

    uint32_t replay_ = 0;
    uint32_t frame_rate_ = 50, frame_remainder_ = 0;
    int64_t frame_left_ = 0;  // CPU cycles to the next frame; below 0 when the CPU ran past it
    bool cpu_stopped_ = false;  // a device asked the run to end
    bool returned_ = false, in_play_ = false, play_due_ = false, idle_ = false;
    int late_frames_ = 0;
    std::string fault_;
};

}  // namespace atarist
