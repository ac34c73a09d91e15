// The console's kernel fixes up unaligned loads and stores, and the player
// leaves that on: Debian's libmodplug makes such loads. qemu-user raises
// SIGBUS instead, so under qemu the tests that play modules do what the
// kernel does for the plain loads and stores, and see the console's
// behaviour. On other machines this file is empty.
#if defined(__mips__)

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

namespace {

uint32_t load(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++)
        value |= uint32_t(at[i]) << (8 * i);
    return value;
}

void store(uint8_t* at, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; i++)
        at[i] = uint8_t(value >> (8 * i));
}

int32_t reg(const mcontext_t& machine, unsigned n)
{
    return int32_t(uint32_t(machine.gregs[n]));
}

// Where a branch or jump at `pc` goes once its delay slot has run (links
// written), or 0 when the instruction is none.
uint32_t after_branch(mcontext_t& machine, uint32_t instruction, uint32_t pc)
{
    const unsigned op = instruction >> 26, rs = (instruction >> 21) & 31, rt = (instruction >> 16) & 31;
    const uint32_t taken = pc + 4 + uint32_t(int32_t(int16_t(instruction)) * 4), not_taken = pc + 8;
    const uint32_t jump = ((pc + 4) & 0xF0000000u) | ((instruction & 0x03FFFFFFu) << 2);
    switch (op) {
    case 0x00:  // jr, jalr
        if ((instruction & 0x3F) != 0x08 && (instruction & 0x3F) != 0x09)
            return 0;
        if ((instruction & 0x3F) == 0x09)
            machine.gregs[(instruction >> 11) & 31] = not_taken;
        return uint32_t(reg(machine, rs));
    case 0x01:  // bltz, bgez
        if (rt == 0)
            return reg(machine, rs) < 0 ? taken : not_taken;
        if (rt == 1)
            return reg(machine, rs) >= 0 ? taken : not_taken;
        return 0;
    case 0x02:  // j
        return jump;
    case 0x03:  // jal
        machine.gregs[31] = not_taken;
        return jump;
    case 0x04:  // beq (and b)
        return reg(machine, rs) == reg(machine, rt) ? taken : not_taken;
    case 0x05:  // bne
        return reg(machine, rs) != reg(machine, rt) ? taken : not_taken;
    case 0x06:  // blez
        return reg(machine, rs) <= 0 ? taken : not_taken;
    case 0x07:  // bgtz
        return reg(machine, rs) > 0 ? taken : not_taken;
    default:
        return 0;
    }
}

// Emulates the load or store at `pc`; false when it is none.
bool emulate(mcontext_t& machine, uint32_t pc)
{
    const uint32_t instruction = load(reinterpret_cast<const uint8_t*>(uintptr_t(pc)), 4);
    const unsigned base = (instruction >> 21) & 31, rt = (instruction >> 16) & 31;
    uint8_t* at = reinterpret_cast<uint8_t*>(uintptr_t(uint32_t(reg(machine, base)) + int16_t(instruction)));
    int64_t loaded = 0;
    switch (instruction >> 26) {
    case 0x23:  // lw
        loaded = int32_t(load(at, 4));
        break;
    case 0x21:  // lh
        loaded = int16_t(load(at, 2));
        break;
    case 0x25:  // lhu
        loaded = load(at, 2);
        break;
    case 0x2B:  // sw
        store(at, 4, uint32_t(machine.gregs[rt]));
        return true;
    case 0x29:  // sh
        store(at, 2, uint32_t(machine.gregs[rt]));
        return true;
    default:
        return false;
    }
    if (rt != 0)
        machine.gregs[rt] = uint64_t(loaded);
    return true;
}

// A fault in a branch's delay slot points at the branch: its condition is
// taken before the slot runs, as the processor does. Anything but a plain
// load or store ends the process as before.
void fix_up(int, siginfo_t*, void* context)
{
    mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
    const uint32_t pc = uint32_t(machine.pc);
    const uint32_t instruction = load(reinterpret_cast<const uint8_t*>(uintptr_t(pc)), 4);
    const uint32_t next = after_branch(machine, instruction, pc);
    if (!emulate(machine, next ? pc + 4 : pc)) {
        signal(SIGBUS, SIG_DFL);
        return;
    }
    machine.pc = next ? next : pc + 4;
}

const bool installed = [] {
    struct sigaction action = {};
    action.sa_sigaction = fix_up;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, nullptr) == 0;
}();

}  // namespace

#endif
