#include "emu/atarist/atari_st.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace atarist {

namespace {

// Host code in low RAM, behind the vector table.
constexpr uint32_t kReturnTrap = 0x500;      // a call returns here: line-F 0xF0FF
constexpr uint32_t kIdleLoop = 0x504;        // line-F 0xF0FE; bra.s back to it
constexpr uint32_t kDefaultHandler = 0x508;  // rte
constexpr uint32_t kStackTop = 0x8000;
constexpr uint16_t kReturnOpcode = 0xF0FF;
constexpr uint16_t kIdleOpcode = 0xF0FE;
constexpr uint16_t kSupervisorMask3 = 0x2300;

constexpr uint32_t kYmBase = 0xFF8800, kYmEnd = 0xFF8900;
constexpr uint32_t kMfpBase = 0xFFFA00, kMfpEnd = 0xFFFA40;
constexpr uint32_t kIoBase = 0xFF8000;
constexpr uint32_t kRomBase = 0xE00000;

constexpr uint32_t kSliceCycles = 128;
constexpr uint64_t kInitBudget = uint64_t(kCpuClock) * 4;  // four seconds
constexpr int kMaxLateFrames = 100;                        // two seconds at 50 Hz
constexpr int kInterruptLevel = 6;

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

}  // namespace

Machine::Machine(uint8_t* ram, uint32_t ram_size, uint32_t output_rate)
    : ram_(ram), ram_size_(ram_size), ym_(ym2149::kAtariStClock, output_rate)
{
    cpu_ = std::make_unique<m68k::Cpu>(*this, m68k::Model::M68000);
    cpu_->add_ram({0, ram_size_, ram_});
    // Between calls the CPU waits in the idle loop, where it costs nothing
    // until an interrupt is due.
    cpu_->line_f_hook = [this](m68k::Cpu& cpu, uint16_t opcode) {
        if (opcode == kReturnOpcode)
            returned_ = true;
        else if (opcode == kIdleOpcode)
            idle_ = true;
        else
            return false;
        cpu.stop_run();
        return true;
    };
    cpu_->exception_hook = [this](m68k::Cpu&, int vector) {
        if (!is_fault_vector(vector))
            return true;
        char text[64];
        std::snprintf(text, sizeof text, "exception %d at 0x%06x", vector, cpu_->pc());
        fail(text);
        return false;
    };
}

Machine::~Machine() = default;

bool Machine::load(uint32_t address, const uint8_t* bytes, uint32_t size)
{
    if (!in_ram(address, size) || address < kStackTop)
        return false;
    std::memcpy(ram_ + address, bytes, size);
    return true;
}

void Machine::fail(const std::string& why)
{
    if (fault_.empty())
        fault_ = why;
    cpu_->stop_run();
}

void Machine::install_vectors()
{
    for (uint32_t vector = 2; vector < 256; vector++)
        put32(ram_ + 4 * vector, kDefaultHandler);
    put32(ram_, kStackTop);
    put16(ram_ + kReturnTrap, kReturnOpcode);
    put16(ram_ + kIdleLoop, kIdleOpcode);
    put16(ram_ + kIdleLoop + 2, 0x60FC);    // bra.s back to the idle opcode
    put16(ram_ + kDefaultHandler, 0x4E73);  // rte
}

// Sets the CPU up to run routine as a subroutine that returns to the trap.
void Machine::prepare_call(uint32_t routine)
{
    uint32_t sp = cpu_->a(7) - 4;
    if (!in_ram(sp, 4) || sp < kReturnTrap + 16)
        sp = kStackTop - 4;
    put32(ram_ + sp, kReturnTrap);
    cpu_->set_a(7, sp);
    cpu_->set_pc(routine);
    returned_ = false;
    idle_ = false;
}

bool Machine::start(uint32_t replay, uint32_t track, uint32_t frame_rate)
{
    fault_.clear();
    replay_ = replay;
    std::memset(ram_, 0, kStackTop);
    install_vectors();
    ym_.reset();
    mfp_.reset();
    ym_select_ = 0;
    mfp_remainder_ = ym_remainder_ = 0;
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
    frame_cycles_ = kCpuClock / (frame_rate ? frame_rate : 50);
    frame_left_ = 0;
    in_play_ = false;
    late_frames_ = 0;
    go_idle();
    return fault_.empty();
}

void Machine::go_idle()
{
    cpu_->set_pc(kIdleLoop);
    cpu_->set_sr(kSupervisorMask3);
    idle_ = true;
}

void Machine::run_for(uint32_t cycles)
{
    uint32_t done = 0;
    while (done < cycles && fault_.empty()) {
        uint32_t slice = cycles - done;
        const uint32_t mfp_ticks = mfp_.ticks_to_next_event();
        if (mfp_ticks) {
            const uint32_t until = uint32_t((uint64_t(mfp_ticks) * kCpuClock + Mfp68901::kClock - 1) /
                                            Mfp68901::kClock);
            slice = std::min(slice, std::max(until, 1u));
        }
        const bool interrupt = mfp_.interrupt_requested();
        cpu_->set_interrupt_level(interrupt ? kInterruptLevel : 0);
        uint32_t used = slice;
        if (!idle_ || interrupt) {
            idle_ = false;
            used = uint32_t(std::max(cpu_->run(int(slice)), 1));
        }
        if (cpu_->fault() != m68k::Fault::None && fault_.empty())
            fail("the 68000 halted");
        done += used;
        mfp_remainder_ += uint64_t(used) * Mfp68901::kClock;
        mfp_.advance(uint32_t(mfp_remainder_ / kCpuClock));
        mfp_remainder_ %= kCpuClock;
        ym_remainder_ += uint64_t(used) * ym2149::kAtariStClock;
        ym_.run(uint32_t(ym_remainder_ / kCpuClock));
        ym_remainder_ %= kCpuClock;
        if (returned_ && in_play_) {
            in_play_ = false;
            returned_ = false;
            go_idle();
        }
        if (returned_)
            return;
    }
}

bool Machine::render(int16_t* out, int count)
{
    int made = 0;
    while (made < count && fault_.empty()) {
        made += ym_.read_samples(out + made, count - made);
        if (made >= count)
            break;
        if (frame_left_ == 0) {
            frame_left_ = frame_cycles_;
            if (in_play_) {
                if (++late_frames_ > kMaxLateFrames)
                    fail("the replay's play routine did not return");
            } else {
                late_frames_ = 0;
                in_play_ = true;
                prepare_call(replay_ + 8);
            }
        }
        const uint32_t step = std::min(frame_left_, kSliceCycles * 8);
        run_for(step);
        frame_left_ -= step;
    }
    if (made < count)
        std::fill(out + made, out + count, int16_t(0));
    return fault_.empty();
}

uint8_t Machine::read8(uint32_t address)
{
    address &= 0xFFFFFF;
    if (address < ram_size_)
        return ram_[address];
    if (address >= kYmBase && address < kYmEnd)
        return (address & 3) == 0 ? ym_.read_register(ym_select_) : 0xFF;
    if (address >= kMfpBase && address < kMfpEnd)
        return (address & 1) ? mfp_.read(int((address - kMfpBase) >> 1)) : 0xFF;
    if (address >= kIoBase || address >= kRomBase)
        return 0;
    fail("read outside the machine");
    return 0;
}

uint16_t Machine::read16(uint32_t address)
{
    return uint16_t(read8(address) << 8 | read8(address + 1));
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
        if (address & 2) {
            if (ym_select_ < ym2149::kRegisters)
                ym_.write_register(ym_select_, value);
        } else {
            ym_select_ = value;
        }
        return;
    }
    if (address >= kMfpBase && address < kMfpEnd) {
        if (address & 1)
            mfp_.write(int((address - kMfpBase) >> 1), value);
        return;
    }
    if (address >= kIoBase)
        return;  // video, DMA and the other chips: no effect on the sound
    fail("write outside the machine");
}

void Machine::write16(uint32_t address, uint16_t value)
{
    write8(address, uint8_t(value >> 8));
    write8(address + 1, uint8_t(value));
}

int Machine::acknowledge_interrupt(int level)
{
    if (level == kInterruptLevel) {
        const int vector = mfp_.acknowledge();
        if (vector >= 0)
            return vector;
    }
    return 24;  // spurious interrupt
}

}  // namespace atarist
