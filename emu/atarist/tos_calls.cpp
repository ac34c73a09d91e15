// The TOS calls replays make, served by the host from the trap handlers' line-A
// opcodes (see atari_st.h for the list).
#include <cstdint>

#include "emu/atarist/atari_st.h"

namespace atarist {

namespace {

constexpr uint16_t kSupervisorBit = 0x2000;
constexpr uint32_t kTrapFrame = 6;  // SR and PC
constexpr uint32_t kInvalidFunction = uint32_t(-32);
constexpr uint32_t kSystemVectors = 0x108;  // Setexc numbers: exception vectors and the TOS ones up to 0x41C
constexpr int kDosoundCommandsPerTick = 1024;

// MFP registers by number.
constexpr int kEnableA = 3, kEnableB = 4, kMaskA = 9, kMaskB = 10, kVectorRegister = 11;
constexpr int kControlA = 12, kControlB = 13, kControlCD = 14, kDataA = 15;
constexpr int kTimerChannels[4] = {Mfp68901::kTimerA, Mfp68901::kTimerB, Mfp68901::kTimerC, Mfp68901::kTimerD};

}  // namespace

bool Machine::serve_host_opcode(uint16_t opcode)
{
    switch (opcode) {
    case kGemdosOpcode:
        cpu_->set_d(0, gemdos(trap_arguments()));
        return true;
    case kBiosOpcode:
        cpu_->set_d(0, bios(trap_arguments()));
        return true;
    case kXbiosOpcode:
        cpu_->set_d(0, xbios(trap_arguments()));
        return true;
    case kDosoundOpcode:
        dosound_step();
        return true;
    default:
        return false;
    }
}

// A trap's function number and arguments: on the supervisor stack above the
// frame when the caller was in supervisor mode, else on the user stack.
uint32_t Machine::trap_arguments()
{
    const uint32_t ssp = cpu_->a(7);
    return (read16(ssp) & kSupervisorBit) ? ssp + kTrapFrame : cpu_->usp();
}

uint32_t Machine::gemdos(uint32_t args)
{
    switch (read16(args)) {
    case 0x20: {  // Super(stack)
        const uint32_t ssp = cpu_->a(7);
        const uint16_t caller_sr = read16(ssp);
        const uint32_t stack = peek32(args + 2);
        if (stack == 1)
            return (caller_sr & kSupervisorBit) ? uint32_t(-1) : 0;
        if (caller_sr & kSupervisorBit)
            return ssp + kTrapFrame;  // replays run in supervisor mode already
        // From user mode: return into supervisor mode on the given stack (or the user's).
        const uint32_t new_ssp = (stack ? stack : cpu_->usp()) - kTrapFrame;
        const uint32_t return_pc = peek32(ssp + 2);
        write16(new_ssp, uint16_t(caller_sr | kSupervisorBit));
        poke32(new_ssp + 2, return_pc);
        cpu_->set_a(7, new_ssp);
        return ssp + kTrapFrame;
    }
    case 0x30:  // Sversion
        return 0x1500;
    case 0x44:  // Mxalloc(size, mode): ST RAM is all there is
    case 0x48:  // Malloc(size)
        return memory_.malloc(int32_t(peek32(args + 2)));
    case 0x49:  // Mfree(block)
        return memory_.mfree(peek32(args + 2));
    case 0x4A:  // Mshrink(0, block, size)
        return memory_.mshrink(peek32(args + 4), peek32(args + 8));
    default:
        return kInvalidFunction;
    }
}

uint32_t Machine::bios(uint32_t args)
{
    if (read16(args) != 5)  // Setexc(number, vector)
        return 0;
    const uint32_t number = read16(args + 2);
    if (number >= kSystemVectors)
        return 0;
    const uint32_t old = peek32(4 * number);
    const uint32_t vector = peek32(args + 4);
    if (vector != uint32_t(-1))
        poke32(4 * number, vector);
    return old;
}

uint32_t Machine::xbios(uint32_t args)
{
    switch (read16(args)) {
    case 2:  // Physbase
    case 3:  // Logbase
        return screen_base();
    case 13:  // Mfpint(number, vector)
        poke32(mfp_vector_address(read16(args + 2) & 15), peek32(args + 4));
        return 0;
    case 26:  // Jdisint(number)
    case 27:  // Jenabint(number)
        set_mfp_interrupt(read16(args + 2) & 15, read16(args) == 27);
        return 0;
    case 28: {  // Giaccess(data, register)
        const uint8_t data = uint8_t(read16(args + 2));
        const uint16_t reg = read16(args + 4);
        ym_select_ = uint8_t(reg & 0x0F);
        if (reg & 0x80)
            ym_.write_register(ym_select_, data);
        return ym_.read_register(ym_select_);
    }
    case 31:  // Xbtimer(timer, control, data, vector)
        return xbtimer(read16(args + 2) & 3, uint8_t(read16(args + 4)), uint8_t(read16(args + 6)),
                       peek32(args + 8));
    case 32: {  // Dosound(script), a negative pointer only asks
        const uint32_t old = sound_script_;
        const uint32_t script = peek32(args + 2);
        if (int32_t(script) >= 0) {
            sound_script_ = script;
            sound_wait_ = 0;
        }
        return old;
    }
    case 38:  // Supexec(routine): it returns to the handler's RTE
        cpu_->set_a(7, cpu_->a(7) - 4);
        poke32(cpu_->a(7), cpu_->pc());
        cpu_->set_pc(peek32(args + 2));
        return 0;
    default:  // Vsync (37) and everything else return at once
        return 0;
    }
}

uint32_t Machine::xbtimer(int timer, uint8_t control, uint8_t data, uint32_t vector)
{
    if (timer < 2) {
        const int control_reg = kControlA + timer;
        mfp_.write(control_reg, 0);
        mfp_.write(kDataA + timer, data);
        mfp_.write(control_reg, control & 0x1F);
    } else {
        // Timers C and D share one control register: C in bits 4-6, D in bits 0-2.
        const int shift = timer == 2 ? 4 : 0;
        const uint8_t others = uint8_t(mfp_.read(kControlCD) & ~(7 << shift) & 0x77);
        mfp_.write(kControlCD, others);
        mfp_.write(kDataA + timer, data);
        mfp_.write(kControlCD, uint8_t(others | (control & 7) << shift));
    }
    poke32(mfp_vector_address(kTimerChannels[timer]), vector);
    set_mfp_interrupt(kTimerChannels[timer], true);
    return 0;
}

void Machine::set_mfp_interrupt(int channel, bool enabled)
{
    const int enable_reg = channel >= 8 ? kEnableA : kEnableB;
    const int mask_reg = channel >= 8 ? kMaskA : kMaskB;
    const uint8_t bit = uint8_t(1 << (channel & 7));
    for (int reg : {enable_reg, mask_reg})
        mfp_.write(reg, enabled ? uint8_t(mfp_.read(reg) | bit) : uint8_t(mfp_.read(reg) & ~bit));
}

uint32_t Machine::mfp_vector_address(int channel)
{
    return 4 * uint32_t((mfp_.read(kVectorRegister) & 0xF0) + channel);
}

// One vertical blank of the Dosound script: 0x00-0x0F reg value writes a YM
// register; 0x80 v keeps v; 0x81 reg step end writes the kept value, adds the
// signed step and stays on the command until the value reaches end; 0x82-0xFF n
// waits n blanks, or ends the script when n is 0.
void Machine::dosound_step()
{
    if (!sound_script_ || (sound_wait_ && --sound_wait_))
        return;
    for (int n = 0; n < kDosoundCommandsPerTick && sound_script_ && fault_.empty(); n++) {
        const uint32_t at = sound_script_;
        const uint8_t command = read8(at);
        if (command < ym2149::kRegisters) {
            ym_.write_register(command, read8(at + 1));
            sound_script_ = at + 2;
        } else if (command == 0x80) {
            sound_value_ = read8(at + 1);
            sound_script_ = at + 2;
        } else if (command == 0x81) {
            const uint8_t reg = read8(at + 1);
            if (reg < ym2149::kRegisters)
                ym_.write_register(reg, sound_value_);
            sound_value_ = uint8_t(sound_value_ + read8(at + 2));
            if (sound_value_ != read8(at + 3))
                return;
            sound_script_ = at + 4;
        } else if (command >= 0x82) {
            sound_wait_ = read8(at + 1);
            sound_script_ = sound_wait_ ? at + 2 : 0;
            return;
        } else {
            sound_script_ = 0;
        }
    }
}

}  // namespace atarist
