#include "emu/atarist/atari_st.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "emu/atarist/divide.h"

namespace atarist {

namespace {

// Host code in low RAM, behind the vector table.
constexpr uint32_t kReturnTrap = 0x500;      // a call returns here: line-F 0xF0FF
constexpr uint32_t kIdleLoop = 0x504;        // line-F 0xF0FE; bra.s back to it
constexpr uint32_t kDefaultHandler = 0x508;  // rte
constexpr uint32_t kGemdosHandler = 0x50C;   // line-A opcode; rte
constexpr uint32_t kBiosHandler = 0x510;
constexpr uint32_t kXbiosHandler = 0x514;
constexpr uint32_t kDefaultRoutine = 0x518;  // rts
constexpr uint32_t kVblHandler = 0x520;
constexpr uint32_t kTimerCHandler = 0x560;
constexpr uint32_t kHostEnd = 0x600;
constexpr uint32_t kCookieJar = 0x600;  // eight slots of cookie and value
constexpr uint32_t kCookieSlots = 8;
constexpr uint32_t kOsHeader = 0x640;
// Play called as an interrupt, 68000 code:
//   movem.l d0-d7/a0-a6,-(sp) / jsr play / dc.w kPlayDoneOpcode
//   movem.l (sp)+,d0-d7/a0-a6 / rte
constexpr uint32_t kPlayInterrupt = 0x680;
constexpr uint16_t kPlayDoneOpcode = 0xF0FD;
constexpr uint32_t kCookieJarPointer = 0x5A0, kSysbase = 0x4F2, kScreenPointer = 0x44E;
constexpr uint32_t kStackTop = 0x8000;
constexpr uint16_t kReturnOpcode = 0xF0FF;
constexpr uint16_t kIdleOpcode = 0xF0FE;
constexpr uint16_t kSupervisorMask3 = 0x2300;
constexpr uint16_t kSupervisorMask6 = 0x2600;
constexpr uint16_t kRte = 0x4E73;

// The vertical blank handler, 68000 code:
//   addq.l #1,0x466.w / addq.l #1,0x462.w / movem.l d0-d7/a0-a6,-(sp)
//   dc.w kDosoundOpcode / tst.w 0x452.w / beq.s done / move.w 0x454.w,d7
//   beq.s done / subq.w #1,d7 / movea.l 0x456.w,a5
//   loop: move.l (a5)+,d0 / beq.s next / movea.l d0,a0 / movem.l d7/a5,-(sp)
//   jsr (a0) / movem.l (sp)+,d7/a5 / next: dbra d7,loop
//   done: movem.l (sp)+,d0-d7/a0-a6 / rte
constexpr uint16_t kVblCode[] = {0x52b8, 0x0466, 0x52b8, 0x0462, 0x48e7, 0xfffe, Machine::kDosoundOpcode, 0x4a78,
                                 0x0452, 0x6720, 0x3e38, 0x0454, 0x671a, 0x5347, 0x2a78, 0x0456,
                                 0x201d, 0x670c, 0x2040, 0x48e7, 0x0104, 0x4e90, 0x4cdf, 0x2080,
                                 0x51cf, 0xffee, 0x4cdf, 0x7fff, kRte};
static_assert(kVblHandler + sizeof kVblCode <= kTimerCHandler, "host code overlaps");

// The 200 Hz system timer (MFP timer C), 68000 code; 0x51C counts down the
// four ticks between calls of etv_timer (0x400), which gets _timr_ms on the stack:
//   addq.l #1,0x4ba.w / subq.w #1,0x51c.w / bne.s 1f / move.w #4,0x51c.w
//   movem.l d0-d7/a0-a6,-(sp) / move.w 0x442.w,-(sp) / movea.l 0x400.w,a0
//   jsr (a0) / addq.l #2,sp / movem.l (sp)+,d0-d7/a0-a6
//   1: bclr #5,0xfffa11 / rte
constexpr uint16_t kTimerCCode[] = {0x52b8, 0x04ba, 0x5378, 0x051c, 0x661a, 0x31fc, 0x0004, 0x051c,
                                    0x48e7, 0xfffe, 0x3f38, 0x0442, 0x2078, 0x0400, 0x4e90, 0x548f,
                                    0x4cdf, 0x7fff, 0x08b9, 0x0005, 0x00ff, 0xfa11, kRte};
static_assert(kTimerCHandler + sizeof kTimerCCode <= kHostEnd, "host code overlaps");
constexpr uint32_t kTimerCTicks = 0x51C;

constexpr uint32_t kVblQueue = 0x4CE;  // eight entries, as TOS has them
constexpr uint16_t kVblQueueEntries = 8;
constexpr uint32_t kLineCycles = 512;
constexpr uint32_t kVblCycles = kLineCycles * 313;  // PAL frame: 313 lines of 512 cycles
// The 200 displayed lines of a PAL frame; the display is on for 320 cycles
// of each and ends this many cycles into it, which clocks timer B in event
// mode. Timer B's input is the display enable: high while the display is on.
constexpr uint32_t kFirstDisplayLine = 63, kDisplayLines = 200, kDisplayEnd = 376, kDisplayStart = kDisplayEnd - 320;
constexpr int kVblLevel = 4;
constexpr int kVblVector = 28;

constexpr uint32_t kYmBase = 0xFF8800, kYmEnd = 0xFF8900;
constexpr uint32_t kMfpBase = 0xFFFA00, kMfpEnd = 0xFFFA40;
constexpr uint32_t kIoBase = 0xFF8000, kIoEnd = 0x1000000;
constexpr uint32_t kRomBase = 0xE00000;
constexpr uint32_t kVideoBase = 0xFF8200, kVideoEnd = 0xFF8300;
constexpr uint32_t kJoypadBase = 0xFF9200, kJoypadEnd = 0xFF9240;

constexpr uint32_t kSliceCycles = 128;
// The MFP's clock is kMfpRatioTicks / kMfpRatioCycles of the CPU's, in lowest
// terms; the ticks of up to kMfpCyclesAtOnce cycles are counted in 32 bits.
constexpr uint32_t kMfpRatioTicks = Mfp68901::kClock / 3, kMfpRatioCycles = kCpuClock / 3;
static_assert(kMfpRatioTicks * 3 == Mfp68901::kClock && kMfpRatioCycles * 3 == kCpuClock, "not in lowest terms");
constexpr uint32_t kMfpCyclesAtOnce = (UINT32_MAX - kMfpRatioCycles) / kMfpRatioTicks;
constexpr int kRenderChunk = 512;
constexpr uint64_t kInitBudget = uint64_t(kCpuClock) * 4;  // four seconds
constexpr int kMaxLateFrames = 100;                        // two seconds at 50 Hz
constexpr int kInterruptLevel = 6;
// The ST answers an interrupt acknowledge this many cycles later than the
// 68000's own 44 cycles of exception processing (56 in all).
constexpr uint32_t kAcknowledgeWait = 12;
constexpr int kBusSlot = 4;  // cycles between the 68000's bus slots
constexpr int kBusErrorVector = 2;
constexpr int kMfpEnableB = 4, kMfpMaskB = 10, kMfpVectorRegister = 11, kMfpTimerCDControl = 14,
              kMfpTimerCData = 17;

int16_t clamp16(int v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, uint16_t(v >> 16));
    put16(p + 2, uint16_t(v));
}

// Vectors whose exception means the replay went wrong: bus error, address
// error, illegal instruction, line A and line F.
bool is_fault_vector(int vector)
{
    return (vector >= 2 && vector <= 4) || vector == 10 || vector == 11;
}

const char* fault_kind(int vector)
{
    switch (vector) {
    case 2: return "bus error";
    case 3: return "address error";
    case 4: return "illegal instruction";
    case 10: return "line A opcode";
    case 11: return "line F opcode";
    default: return "double fault";
    }
}

uint32_t cookie(const char name[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint8_t(name[3]);
}

}  // namespace

namespace {

// Ends of displayed lines at or before frame position `at` (in cycles since the vertical blank).
uint32_t display_ends_by(uint32_t at)
{
    if (at < kDisplayEnd)
        return 0;
    const uint32_t lines = (at - kDisplayEnd) / kLineCycles + 1;
    return lines <= kFirstDisplayLine ? 0 : std::min(lines - kFirstDisplayLine, kDisplayLines);
}

// Cycles from frame position `at` to the next end of a displayed line.
uint32_t cycles_to_display_end(uint32_t at)
{
    const uint32_t next = display_ends_by(at);
    if (next < kDisplayLines) {
        const uint32_t end = (kFirstDisplayLine + next) * kLineCycles + kDisplayEnd;
        if (end > at)
            return end - at;
    }
    return kVblCycles - at + kFirstDisplayLine * kLineCycles + kDisplayEnd;
}

bool display_enabled(uint32_t at)
{
    const uint32_t line = at / kLineCycles, position = at % kLineCycles;
    return line >= kFirstDisplayLine && line < kFirstDisplayLine + kDisplayLines && position >= kDisplayStart &&
           position < kDisplayEnd;
}

// Cycles from frame position `at` to the next change of the display enable.
uint32_t cycles_to_display_edge(uint32_t at)
{
    const uint32_t line = at / kLineCycles, position = at % kLineCycles;
    if (line >= kFirstDisplayLine && line < kFirstDisplayLine + kDisplayLines) {
        if (position < kDisplayStart)
            return kDisplayStart - position;
        if (position < kDisplayEnd)
            return kDisplayEnd - position;
        if (line + 1 < kFirstDisplayLine + kDisplayLines)
            return kLineCycles - position + kDisplayStart;
    }
    const uint32_t first = kFirstDisplayLine * kLineCycles + kDisplayStart;
    return at < first ? first - at : kVblCycles - at + first;
}

}  // namespace

Machine::Machine(uint8_t* ram, uint32_t ram_size, uint32_t output_rate)
    : ram_(ram),
      ram_size_(ram_size),
      ym_(kYmClock, output_rate),
      dma_(ram, ram_size, kCpuClock, output_rate),
      mono_(new int16_t[kRenderChunk])
{
    cpu_ = std::make_unique<m68k::Cpu>(*this, m68k::Model::M68000);
    cpu_->add_ram({0, ram_size_, ram_});
    // The ST's bus gives the 68000 a slot every 4 cycles, so an instruction
    // whose count is not a multiple of 4 waits for the next slot.
    cpu_->set_cycle_slot(kBusSlot);
    // Between calls the CPU waits in the idle loop, where it costs nothing
    // until an interrupt is due.
    cpu_->line_f_hook = [this](m68k::Cpu&, uint16_t opcode) {
        if (opcode == kReturnOpcode)
            returned_ = true;
        else if (opcode == kIdleOpcode)
            idle_ = true;
        else if (opcode == kPlayDoneOpcode)
            in_play_ = false;
        else
            return false;
        stop_cpu();
        return true;
    };
    cpu_->line_a_hook = [this](m68k::Cpu&, uint16_t opcode) { return serve_host_opcode(opcode); };
    cpu_->exception_hook = [this](m68k::Cpu&, int vector) {
        if (!is_fault_vector(vector) || replay_handles(vector))
            return true;
        // The text is made once the core has noted the faulting address.
        fault_vector_ = vector;
        fault_pc_ = cpu_->pc();
        return false;
    };
}

Machine::~Machine() = default;

bool Machine::load(uint32_t address, const uint8_t* bytes, uint32_t size)
{
    if (!in_ram(address, size) || address < kStackTop)
        return false;
    std::memcpy(ram_ + address, bytes, size);
    music_start_ = address;
    music_size_ = size;
    return true;
}

void Machine::fail(const std::string& why)
{
    if (fault_.empty()) {
        char pc[24];
        std::snprintf(pc, sizeof pc, " (pc 0x%06x)", cpu_->pc() & 0xFFFFFF);
        fault_ = why + pc;
    }
    stop_cpu();
}

void Machine::fail_access(const char* kind, uint32_t address)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%06x", kind, address & 0xFFFFFF);
    fail(text);
}

// After the core refused an exception (or halted on a double fault).
void Machine::fail_exception()
{
    if (!fault_.empty())
        return;
    char text[80];
    std::snprintf(text, sizeof text, "%s at 0x%06x (pc 0x%06x)", fault_kind(fault_vector_),
                  cpu_->fault_address() & 0xFFFFFF, (fault_vector_ ? fault_pc_ : cpu_->pc()) & 0xFFFFFF);
    fault_ = text;
}

// Whether the replay pointed the vector at a handler of its own.
bool Machine::replay_handles(int vector)
{
    const uint32_t handler = peek32(4 * uint32_t(vector));
    return handler != kDefaultHandler && handler >= kStackTop && in_ram(handler, 2);
}

void Machine::no_device(const char* kind, uint32_t address)
{
    if (replay_handles(kBusErrorVector))
        cpu_->signal_bus_error();
    else
        fail_access(kind, address);
}

void Machine::install_vectors()
{
    for (uint32_t vector = 2; vector < 256; vector++)
        put32(ram_ + 4 * vector, kDefaultHandler);
    put32(ram_, kStackTop);
    put16(ram_ + kReturnTrap, kReturnOpcode);
    put16(ram_ + kIdleLoop, kIdleOpcode);
    put16(ram_ + kIdleLoop + 2, 0x60FC);    // bra.s back to the idle opcode
    put16(ram_ + kDefaultHandler, kRte);
    const struct {
        int vector;
        uint32_t handler;
        uint16_t opcode;
    } traps[] = {{33, kGemdosHandler, kGemdosOpcode},
                 {45, kBiosHandler, kBiosOpcode},
                 {46, kXbiosHandler, kXbiosOpcode}};
    for (const auto& trap : traps) {
        put32(ram_ + 4 * trap.vector, trap.handler);
        put16(ram_ + trap.handler, trap.opcode);
        put16(ram_ + trap.handler + 2, kRte);
    }
    put32(ram_ + 4 * kVblVector, kVblHandler);
    for (size_t i = 0; i < sizeof kVblCode / sizeof kVblCode[0]; i++)
        put16(ram_ + kVblHandler + 2 * i, kVblCode[i]);
    for (size_t i = 0; i < sizeof kTimerCCode / sizeof kTimerCCode[0]; i++)
        put16(ram_ + kTimerCHandler + 2 * i, kTimerCCode[i]);
    put16(ram_ + kDefaultRoutine, 0x4E75);  // rts
    const uint32_t play = replay_ + 8;
    const uint16_t play_code[] = {0x48E7, 0xFFFE, 0x4EB9, uint16_t(play >> 16), uint16_t(play), kPlayDoneOpcode,
                                  0x4CDF, 0x7FFF, kRte};
    for (size_t i = 0; i < sizeof play_code / sizeof play_code[0]; i++)
        put16(ram_ + kPlayInterrupt + 2 * i, play_code[i]);
}

// What TOS leaves in its system variables for a program.
void Machine::install_system_variables()
{
    put32(ram_ + 0x42E, ram_size_);             // phystop
    put32(ram_ + 0x432, kStackTop);             // _membot
    put32(ram_ + 0x436, ram_size_);             // _memtop
    put16(ram_ + 0x452, 1);                     // vblsem
    put16(ram_ + 0x454, kVblQueueEntries);      // _nvbls
    put32(ram_ + 0x456, kVblQueue);             // _vblqueue
    put32(ram_ + 0x400, kDefaultRoutine);       // etv_timer
    put16(ram_ + 0x442, 20);                    // _timr_ms
    put16(ram_ + kTimerCTicks, 4);
    mfp_.write(kMfpVectorRegister, 0x48);       // vectors from 0x100, software end of interrupt
    // Timer C at 200 Hz: 2457600 / 64 / 192.
    put32(ram_ + 4 * (0x40 + Mfp68901::kTimerC), kTimerCHandler);
    mfp_.write(kMfpTimerCData, 192);
    mfp_.write(kMfpTimerCDControl, 0x50);
    mfp_.write(kMfpEnableB, uint8_t(1 << Mfp68901::kTimerC));
    mfp_.write(kMfpMaskB, uint8_t(1 << Mfp68901::kTimerC));
    put32(ram_ + kScreenPointer, screen_base());  // _v_bas_ad
    install_cookie_jar();
}

// The cookie jar of TOS 1.06 and the OS header _sysbase points at.
void Machine::install_cookie_jar()
{
    const uint32_t machine = ste_ ? 0x00010000 : 0;  // _MCH and _VDO: 0 ST, 0x10000 STE
    const uint32_t sound = ste_ ? 3 : 1;              // _SND: YM, and the DMA sound of the STE
    const struct {
        const char* name;
        uint32_t value;
    } cookies[] = {{"_CPU", 0}, {"_VDO", machine}, {"_SND", sound}, {"_MCH", machine}};
    uint32_t at = kCookieJar;
    for (const auto& entry : cookies) {
        put32(ram_ + at, cookie(entry.name));
        put32(ram_ + at + 4, entry.value);
        at += 8;
    }
    put32(ram_ + at, 0);  // the end marker holds the number of slots
    put32(ram_ + at + 4, kCookieSlots);
    put32(ram_ + kCookieJarPointer, kCookieJar);

    uint8_t* os = ram_ + kOsHeader;
    put16(os, 0x60FE);                       // os_entry: bra.s to itself
    put16(os + 2, ste_ ? 0x0106 : 0x0104);  // os_version
    put32(os + 4, kOsHeader);                // reseth
    put32(os + 8, kOsHeader);                // os_beg
    put32(os + 12, kHostEnd);                // os_end
    put32(os + 20, 0x87654321);              // os_magic
    put32(os + 24, ste_ ? 0x07291989 : 0x04061989);  // os_date
    put32(ram_ + kSysbase, kOsHeader);
}

// Sets the CPU up to run routine as a subroutine that returns to the trap.
void Machine::prepare_call(uint32_t routine)
{
    uint32_t sp = cpu_->a(7) - 4;
    if (!in_ram(sp, 4) || sp < kHostEnd)
        sp = kStackTop - 4;
    put32(ram_ + sp, kReturnTrap);
    cpu_->set_a(7, sp);
    cpu_->set_pc(routine);
    returned_ = false;
    idle_ = false;
}

bool Machine::start(uint32_t replay, uint32_t track, uint32_t frame_rate, bool ste)
{
    ste_ = ste;
    dma_.reset();
    microwire_.reset();
    std::memset(ste_video_, 0, sizeof ste_video_);
    time_ = 0;
    acknowledge_wait_ = 0;
    device_write_count_ = 0;
    fault_vector_ = 0;
    memory_.reset(std::max(music_start_, kStackTop), screen_base());
    memory_.reserve(music_start_, music_size_);
    fault_.clear();
    replay_ = replay;
    in_play_ = play_due_ = false;
    std::memset(ram_, 0, kStackTop);
    install_vectors();
    ym_.reset();
    mfp_.reset();
    ym_select_ = 0;
    mfp_remainder_ = ym_remainder_ = 0;
    vbl_left_ = kVblCycles;
    vbl_pending_ = false;
    sound_script_ = sound_wait_ = 0;
    sound_value_ = 0;
    install_system_variables();
    cpu_->reset();
    cpu_->set_sr(kSupervisorMask3);
    cpu_->set_a(7, kStackTop);
    cpu_->set_d(0, track);
    cpu_->set_a(0, replay);
    prepare_call(replay);
    for (uint64_t spent = 0; !returned_ && fault_.empty(); spent += kSliceCycles) {
        if (spent >= kInitBudget) {
            fail("the replay's init did not return");
            break;
        }
        run_for(kSliceCycles);
    }
    // The music starts when init returns: what the chips made before is not heard.
    while (ym_.read_samples(mono_.get(), kRenderChunk) > 0) {
    }
    dma_.drop_output();
    // Every frame lasts a cycle at least, however fast the disk says play comes.
    frame_rate_ = std::clamp<uint32_t>(frame_rate ? frame_rate : 50, 1, kCpuClock);
    frame_remainder_ = 0;
    frame_left_ = 0;
    late_frames_ = 0;
    go_idle();
    return fault_.empty();
}

// Timer B's event input between two frame positions (the second after a
// vertical blank when it is the smaller).
void Machine::count_display_ends(uint32_t from, uint32_t to)
{
    uint32_t ends = to >= from ? display_ends_by(to) - display_ends_by(from)
                               : kDisplayLines - display_ends_by(from) + display_ends_by(to);
    for (; ends > 0; ends--)
        mfp_.timer_b_event();
}

void Machine::go_idle()
{
    cpu_->set_pc(kIdleLoop);
    cpu_->set_sr(kSupervisorMask3);
    idle_ = true;
}

// Play is called from the idle loop only, never over an interrupt routine
// that is still running, but as soon as the CPU gets there: interrupt
// routines that take nearly all of its time leave play only short gaps. It
// runs at the MFP's interrupt level, as from TOS's timer C, so the replay's
// timers wait for it.
void Machine::start_play_when_idle()
{
    if (play_due_ && idle_) {
        play_due_ = false;
        in_play_ = true;
        cpu_->set_sr(kSupervisorMask6);
        prepare_call(replay_ + 8);
    }
}

// The timers for `cycles` from frame position `at`; timer B's input follows
// the display enable through them when it measures pulses.
void Machine::advance_mfp(uint32_t at, uint32_t cycles)
{
    if (!mfp_.timer_b_measures_pulses()) {
        count_mfp_ticks(cycles);
        return;
    }
    while (cycles > 0) {
        mfp_.set_timer_input(1, display_enabled(at));
        const uint32_t part = std::min(cycles, cycles_to_display_edge(at));
        count_mfp_ticks(part);
        cycles -= part;
        at = (at + part) % kVblCycles;
    }
}

// The MFP's clock for `cycles` of the CPU's, the fraction of a tick carried.
void Machine::count_mfp_ticks(uint32_t cycles)
{
    while (cycles > 0) {
        const uint32_t part = std::min(cycles, kMfpCyclesAtOnce);
        mfp_remainder_ += part * kMfpRatioTicks;
        mfp_.advance(mfp_remainder_ / kMfpRatioCycles);
        mfp_remainder_ %= kMfpRatioCycles;
        cycles -= part;
    }
}

// A play that has waited a whole frame for the CPU to be idle interrupts
// what runs (an interrupt routine that takes all the CPU's time) and returns
// to it with its registers whole.
void Machine::interrupt_with_play()
{
    const uint16_t sr = cpu_->sr();
    const uint16_t mask = std::max<uint16_t>(sr & 0x0700, kSupervisorMask6 & 0x0700);
    cpu_->set_sr(uint16_t(0x2000 | mask | (sr & 0x00FF)));
    const uint32_t sp = cpu_->a(7) - 6;
    if (!in_ram(sp, 6) || sp < kHostEnd) {
        cpu_->set_sr(sr);
        return;
    }
    put16(ram_ + sp, sr);
    put32(ram_ + sp + 2, cpu_->pc());
    cpu_->set_a(7, sp);
    cpu_->set_pc(kPlayInterrupt);
    play_due_ = false;
    in_play_ = true;
}

void Machine::stop_cpu()
{
    cpu_stopped_ = true;
    cpu_->stop_run();
}

// A STOP ends the core's run early; the CPU then waits out the slice.
uint32_t Machine::run_cpu(uint32_t cycles)
{
    uint32_t used = 0;
    cpu_stopped_ = false;
    do
        used += uint32_t(cpu_->run(int(cycles - used)));
    while (used < cycles && !cpu_stopped_ && cpu_->fault() == m68k::Fault::None);
    return used;
}

void Machine::run_for(uint32_t cycles)
{
    uint32_t done = 0;
    while (done < cycles && fault_.empty()) {
        uint32_t slice = cycles - done;
        const uint32_t frame_at = kVblCycles - vbl_left_;
        // Timer B's input only counts while it measures pulses.
        if (mfp_.timer_b_measures_pulses())
            mfp_.set_timer_input(1, display_enabled(frame_at));
        const uint32_t mfp_ticks = mfp_.ticks_to_next_event();
        if (mfp_ticks) {
            // The cycles until the counted ticks reach the event, from the
            // fraction of a tick already counted.
            const uint64_t needed = uint64_t(mfp_ticks) * kMfpRatioCycles - mfp_remainder_;
            if (needed < uint64_t(slice) * kMfpRatioTicks)
                slice = std::max(uint32_t(divide(needed + kMfpRatioTicks - 1, kMfpRatioTicks)), 1u);
        }
        slice = std::min(slice, vbl_left_);
        if (mfp_.timer_b_counts_events())
            slice = std::min(slice, cycles_to_display_end(frame_at));
        else if (mfp_.timer_b_measures_pulses())
            slice = std::min(slice, cycles_to_display_edge(frame_at));
        const bool interrupt = update_interrupt_level() != 0;
        uint32_t used = slice;
        if (!idle_ || interrupt) {
            idle_ = false;
            used = run_cpu(slice) + acknowledge_wait_;
            acknowledge_wait_ = 0;
        }
        if (cpu_->fault() != m68k::Fault::None)
            fail_exception();
        done += used;
        time_ += used;
        if (used >= vbl_left_) {
            vbl_left_ = kVblCycles - std::min(used - vbl_left_, kVblCycles - 1);
            vbl_pending_ = true;
        } else {
            vbl_left_ -= used;
        }
        if (mfp_.timer_b_counts_events())
            count_display_ends(frame_at, kVblCycles - vbl_left_);
        advance_mfp(frame_at, used);
        ym_remainder_ += used;
        apply_device_writes();
        if (ste_) {
            for (int ends = dma_.advance(used); ends > 0; ends--)
                mfp_.timer_a_event();
            microwire_.update(time_);
        }
        if (returned_ && in_play_) {
            in_play_ = false;
            returned_ = false;
            go_idle();
        }
        start_play_when_idle();
        if (returned_)
            break;
    }
    run_ym();
}

// The YM is brought up to the machine's time only where it is written or its
// samples are read: the cycles of the slices between are run at once.
void Machine::run_ym()
{
    ym_.run(uint32_t(ym_remainder_ / kCpuCyclesPerYmCycle));
    ym_remainder_ %= kCpuCyclesPerYmCycle;
}

bool Machine::render(int16_t* out, int count)
{
    int made = 0;
    while (made < count && fault_.empty()) {
        const int got = ym_.read_samples(mono_.get(), std::min(count - made, kRenderChunk));
        for (int i = 0; i < got; i++, made++) {
            int left = 0, right = 0;
            if (!ste_) {
                out[2 * made] = out[2 * made + 1] = mono_[i];
                continue;
            }
            dma_.next_output(left, right);
            const int ym = mono_[i] * microwire_.ym_gain() / 4096;
            out[2 * made] = clamp16((ym + left) * microwire_.left_gain() / 4096);
            out[2 * made + 1] = clamp16((ym + right) * microwire_.right_gain() / 4096);
        }
        if (made >= count)
            break;
        if (got == kRenderChunk)
            continue;
        if (frame_left_ <= 0) {
            // kCpuClock / frame_rate_ cycles, the fraction carried
            frame_remainder_ += kCpuClock;
            frame_left_ += frame_remainder_ / frame_rate_;
            frame_remainder_ %= frame_rate_;
            if (in_play_) {
                if (++late_frames_ > kMaxLateFrames)
                    fail("the replay's play routine did not return");
            } else {
                if (play_due_ && !idle_)
                    interrupt_with_play();
                late_frames_ = 0;
                play_due_ = true;
            }
        }
        start_play_when_idle();
        // The frames follow the machine's time, however far past the step it ran.
        const uint64_t before = time_;
        run_for(uint32_t(std::clamp<int64_t>(frame_left_, 0, kSliceCycles * 8)));
        frame_left_ -= int64_t(time_ - before);
    }
    if (made < count)
        std::fill(out + 2 * made, out + 2 * count, int16_t(0));
    return fault_.empty();
}

// What only the STE has: DMA sound and Microwire, the joypad ports.
bool Machine::ste_register(uint32_t address) const
{
    return (address >= SteDma::kBase && address < SteDma::kEnd) || (address >= kJoypadBase && address < kJoypadEnd);
}

uint8_t Machine::read8(uint32_t address)
{
    address &= 0xFFFFFF;
    if (address < ram_size_)
        return ram_[address];
    if (address >= kYmBase && address < kYmEnd)
        return (address & 3) == 0 ? read_ym() : 0xFF;
    if (address >= kMfpBase && address < kMfpEnd) {
        if (!(address & 1))
            return 0xFF;
        // A replay polling a timer needs the time to move on between its reads.
        stop_cpu();
        return mfp_.read(int((address - kMfpBase) >> 1));
    }
    if (ste_register(address)) {
        if (!ste_) {
            // A plain ST has none of these: replays probe for them with a bus error handler.
            if (replay_handles(kBusErrorVector))
                cpu_->signal_bus_error();
            return 0;
        }
        const uint32_t offset = address - SteDma::kBase;
        if (offset >= Microwire::kData && offset < Microwire::kMask + 2) {
            // A replay polling the shift needs the time to move on between its reads.
            stop_cpu();
            return microwire_.read(offset, time_);
        }
        if (address < SteDma::kEnd)
            return dma_.read(offset);
        return 0xFF;  // joypads: nothing pressed
    }
    // The STE's shifter keeps what is written (video base low byte, line
    // offset, fine scroll), which replays read back to tell it from an ST.
    if (ste_ && address >= kVideoBase && address < kVideoEnd)
        return ste_video_[address - kVideoBase];
    if (address >= kRomBase)
        return 0;  // ROM and the other chips
    no_device("bus error reading", address);
    return 0xFF;
}

uint16_t Machine::read16(uint32_t address)
{
    return uint16_t(read8(address) << 8 | read8(address + 1));
}

uint8_t Machine::read_ym()
{
    // A write of this instruction still waiting for its time reads back already.
    for (int i = device_write_count_; i-- > 0;)
        if (device_writes_[i].device == Device::Ym && device_writes_[i].reg == ym_select_)
            return device_writes_[i].value;
    return ym_.read_register(ym_select_);
}

// Writes to the YM, the MFP and the Microwire wait for the end of their
// instruction, when the devices have been brought up to the cycle they happen at.
void Machine::queue_write(Device device, uint8_t reg, uint8_t value)
{
    if (device_write_count_ == int(sizeof device_writes_ / sizeof device_writes_[0]))
        apply_device_writes();
    device_writes_[device_write_count_++] = {device, reg, value};
    stop_cpu();
}

void Machine::apply_device_writes()
{
    bool ym_now = false;
    for (int i = 0; i < device_write_count_; i++) {
        const DeviceWrite& w = device_writes_[i];
        switch (w.device) {
        case Device::Ym:
            if (!ym_now) {
                run_ym();
                ym_now = true;
            }
            ym_.write_register(w.reg, w.value);
            break;
        case Device::Mfp: mfp_.write(w.reg, w.value); break;
        case Device::Microwire: microwire_.write(w.reg, w.value, time_); break;
        }
    }
    device_write_count_ = 0;
}

void Machine::write8(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if (address < ram_size_) {
        ram_[address] = value;
        return;
    }
    if (address >= kYmBase && address < kYmEnd) {
        // The YM sits on the upper data byte: even addresses only; A1 picks
        // the register select or the data port.
        if (address & 1)
            return;
        if (!(address & 2))
            ym_select_ = value;
        else if (ym_select_ < ym2149::kRegisters)
            queue_write(Device::Ym, ym_select_, value);
        return;
    }
    if (address >= kMfpBase && address < kMfpEnd) {
        if (address & 1)
            queue_write(Device::Mfp, uint8_t((address - kMfpBase) >> 1), value);
        return;
    }
    if (ste_register(address)) {
        if (!ste_) {
            if (replay_handles(kBusErrorVector))
                cpu_->signal_bus_error();
            return;
        }
        const uint32_t offset = address - SteDma::kBase;
        if (offset >= Microwire::kData && offset < Microwire::kMask + 2)
            queue_write(Device::Microwire, uint8_t(offset), value);
        else if (address < SteDma::kEnd)
            dma_.write(offset, value);
        return;
    }
    if (ste_ && address >= kVideoBase && address < kVideoEnd) {
        ste_video_[address - kVideoBase] = value;
        return;
    }
    if (address >= kIoBase && address < kIoEnd)
        return;  // video, floppy DMA and the other chips: no effect on the sound
    no_device("bus error writing", address);
}

void Machine::write16(uint32_t address, uint16_t value)
{
    write8(address, uint8_t(value >> 8));
    write8(address + 1, uint8_t(value));
}

int Machine::update_interrupt_level()
{
    const int level = mfp_.interrupt_requested() ? kInterruptLevel : vbl_pending_ ? kVblLevel : 0;
    cpu_->set_interrupt_level(level);
    return level;
}

int Machine::acknowledge_interrupt(int level)
{
    int vector = 24;  // spurious interrupt
    if (level == kInterruptLevel) {
        const int mfp_vector = mfp_.acknowledge();
        if (mfp_vector >= 0)
            vector = mfp_vector;
    } else if (level == kVblLevel && vbl_pending_) {
        vbl_pending_ = false;
        vector = kVblVector;
    }
    acknowledge_wait_ += kAcknowledgeWait;
    update_interrupt_level();
    return vector;
}

void Machine::poke32(uint32_t address, uint32_t value)
{
    write16(address, uint16_t(value >> 16));
    write16(address + 2, uint16_t(value));
}

}  // namespace atarist
