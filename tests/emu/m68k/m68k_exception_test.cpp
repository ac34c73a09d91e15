// Every trap, exception and interrupt path of the core, and its stack frames, per the user's manual.
#include <gtest/gtest.h>

#include <vector>

#include "emu/m68k/m68k_test_support.h"

namespace {

using m68k::Fault;
using m68k::Model;
using m68k_test::kCode;
using m68k_test::kStack;
using m68k_test::kUserStack;
using m68k_test::Machine;

TEST(M68kReset, LoadsStackAndPcAndMasksInterrupts) {
    Machine m;
    EXPECT_EQ(m.cpu.a(7), kStack);
    EXPECT_EQ(m.cpu.pc(), kCode);
    EXPECT_EQ(m.cpu.sr(), 0x2700);
    EXPECT_EQ(m.cpu.fault(), Fault::None);
}

// The 68000's group-0 frame: status word (the instruction register's upper bits, R/W, function code),
// access address, instruction register, SR, PC.
struct AddressErrorCase {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t a0;
    uint16_t status;
    uint32_t stacked_pc;  // where the prefetch stood
};

TEST(M68kReset, GivenStackAndPcReadsNothing) {
    struct CountingBus : m68k_test::RamBus {
        int reads = 0;
        uint8_t read8(uint32_t a) override {
            ++reads;
            return RamBus::read8(a);
        }
    } bus;
    m68k::Cpu cpu(bus);
    cpu.reset(0x6000, 0x1234);
    EXPECT_EQ(bus.reads, 0);
    EXPECT_EQ(cpu.a(7), 0x6000u);
    EXPECT_EQ(cpu.pc(), 0x1234u);
    EXPECT_EQ(cpu.sr(), 0x2700);
}

// The default long accesses wrap within 24 bits like the 68000's address bus.
TEST(M68kBus, DefaultLongAccessesWrapAt16MiB) {
    struct RecordingBus : m68k::Bus {
        std::vector<uint32_t> addresses;
        uint8_t read8(uint32_t) override { return 0; }
        uint16_t read16(uint32_t a) override {
            addresses.push_back(a);
            return 0;
        }
        void write8(uint32_t, uint8_t) override {}
        void write16(uint32_t a, uint16_t) override { addresses.push_back(a); }
    } bus;
    bus.read32(0xfffffe);
    bus.write32(0xfffffe, 0);
    EXPECT_EQ(bus.addresses, (std::vector<uint32_t>{0xfffffe, 0, 0xfffffe, 0}));
}

TEST(M68kAddressError, StacksTheGroupZeroFrame) {
    const AddressErrorCase cases[] = {
        {"word read", {0x3010}, 0x2001, 0x3000 | 0x10 | 5, kCode + 2},  // MOVE.W (A0),D0: read, supervisor data
        {"word write", {0x3080}, 0x2001, 0x3080 | 5, kCode + 4},        // MOVE.W D0,(A0): write after a prefetch
        {"long read", {0x2010}, 0x2003, 0x2000 | 0x10 | 5, kCode + 2},  // MOVE.L (A0),D0
        {"fetch", {0x4ed0}, 0x2001, 0x4ec0 | 0x10 | 6, kCode + 2},  // JMP (A0): the fetch at the target, program
        {"pc-relative read", {0x303a, 0x0001}, 0, 0x3020 | 0x10 | 6, kCode + 2},  // MOVE.W 1(PC),D0
    };
    for (const AddressErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.code(c.code);
        m.cpu.set_a(0, c.a0);
        m.cpu.set_d(0, 1);  // a faulting MOVE sets the flags: these leave them as they are
        uint16_t sr = m.cpu.sr();
        m.step();  // a jump faults inside the instruction
        EXPECT_EQ(m.cpu.pc(), m.handler(3));
        uint32_t sp = m.cpu.a(7);
        EXPECT_EQ(sp, kStack - 14);
        EXPECT_EQ(m.bus.word(sp), c.status);
        EXPECT_EQ(m.bus.long_at(sp + 2), c.a0 ? c.a0 : kCode + 3);
        EXPECT_EQ(m.bus.word(sp + 6), c.code.begin()[0]);
        EXPECT_EQ(m.bus.word(sp + 8), sr);
        EXPECT_EQ(m.bus.long_at(sp + 10), c.stacked_pc);
    }
}

// UNLK reads the frame pointer before A7 changes: an odd one is one address error, stacked where the
// stack was, and leaves the user stack pointer alone.
TEST(M68kAddressError, UnlkWithAnOddFramePointerTakesOneFault) {
    for (bool user : {false, true}) {
        SCOPED_TRACE(user ? "user" : "supervisor");
        Machine m;
        m.code({0x4e5e});  // UNLK A6
        if (user) m.user_mode();
        m.cpu.set_a(6, 0x3001);
        EXPECT_EQ(m.step(), 58);
        EXPECT_EQ(m.cpu.fault(), Fault::None);
        EXPECT_EQ(m.cpu.pc(), m.handler(3));
        EXPECT_EQ(m.cpu.a(7), kStack - 14);
        EXPECT_EQ(m.cpu.usp(), user ? kUserStack : 0u);
        EXPECT_EQ(m.cpu.a(6), 0x3001u);
        EXPECT_EQ(m.bus.long_at(kStack - 12), 0x3001u);
    }
}

// A fault leaves the registers as the chip had them: (An)+ and -(An) of a word read already moved, a long
// (An)+ not yet; DBcc has not written its counter.
TEST(M68kAddressError, LeavesRegistersAsTheChipHadThem) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        int reg;  // 0-7 data, 8-15 address
        uint32_t before, after;
    };
    const Case cases[] = {
        {"MOVE.W (A0)+,D1", {0x3218}, 8, 0x3001, 0x3003},
        {"MOVE.W -(A0),D1", {0x3220}, 8, 0x3001, 0x2fff},
        {"MOVE.L (A0)+,D1", {0x2218}, 8, 0x3001, 0x3001},
        {"DBRA D0 to an odd target", {0x51c8, 0x0001}, 0, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.code(c.code);
        m.cpu.set_a(0, c.reg == 8 ? c.before : 0x3000);
        if (c.reg == 0) m.cpu.set_d(0, c.before);
        m.step();
        EXPECT_EQ(m.cpu.pc(), m.handler(3));
        EXPECT_EQ(c.reg < 8 ? m.cpu.d(c.reg) : m.cpu.a(c.reg - 8), c.after);
    }
}

TEST(M68kAddressError, InUserModeSwitchesToTheSupervisorStack) {
    Machine m;
    m.code({0x3010});
    m.user_mode();
    m.cpu.set_a(0, 0x2001);
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(3));
    EXPECT_EQ(m.cpu.sr() & 0x2000, 0x2000);
    EXPECT_EQ(m.cpu.usp(), kUserStack);
    EXPECT_EQ(m.bus.word(m.cpu.a(7)), 0x3000 | 0x10 | 1);  // user data
}

TEST(M68kAddressError, DuringItsOwnFrameHaltsWithADoubleFault) {
    Machine m;
    m.code({0x3010});
    m.cpu.set_a(0, 0x2001);
    m.cpu.set_a(7, 0x6001);  // the frame cannot be written
    m.cpu.run(100);
    EXPECT_EQ(m.cpu.fault(), Fault::DoubleFault);
    EXPECT_EQ(m.cpu.run(100), 100);  // a halted CPU lets time pass and does nothing
    EXPECT_EQ(m.cpu.fault(), Fault::DoubleFault);
}

// A bus that answers nothing above its RAM: the machine signals a bus error.
struct FaultingBus : m68k_test::RamBus {
    m68k::Cpu* cpu = nullptr;
    uint8_t read8(uint32_t a) override {
        if (a >= m68k_test::kMemory) cpu->signal_bus_error();
        return RamBus::read8(a);
    }
    void write8(uint32_t a, uint8_t v) override {
        if (a >= m68k_test::kMemory) cpu->signal_bus_error();
        RamBus::write8(a, v);
    }
};

TEST(M68kBusError, StacksTheGroupZeroFrameAndDoubleFaults) {
    struct Case {
        const char* name;
        uint16_t opcode;
        uint16_t status;
    };
    const Case cases[] = {{"word read", 0x3010, 0x3000 | 0x10 | 5}, {"byte write", 0x1080, 0x1080 | 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultingBus bus;
        bus.put_long(0, kStack);
        bus.put_long(4, kCode);
        bus.put_long(2 * 4, 0x4000);
        bus.write16(kCode, c.opcode);
        m68k::Cpu cpu(bus);
        bus.cpu = &cpu;
        cpu.reset();
        cpu.set_a(0, 0x30000);
        cpu.set_d(0, 1);
        uint16_t sr = cpu.sr();
        EXPECT_GE(cpu.run(1), 50);
        EXPECT_EQ(cpu.pc(), 0x4000u);
        uint32_t sp = cpu.a(7);
        EXPECT_EQ(sp, kStack - 14);
        EXPECT_EQ(bus.word(sp), c.status);
        EXPECT_EQ(bus.long_at(sp + 2), 0x30000u);
        EXPECT_EQ(bus.word(sp + 6), c.opcode);
        EXPECT_EQ(bus.word(sp + 8), sr);
        EXPECT_EQ(cpu.d(0), 1u);  // the dropped value never lands
    }
    FaultingBus bus;
    bus.put_long(0, 0x30000);  // the stack itself is not there
    bus.put_long(4, kCode);
    bus.write16(kCode, 0x3010);
    m68k::Cpu cpu(bus);
    bus.cpu = &cpu;
    cpu.reset();
    cpu.set_a(0, 0x30000);
    cpu.run(100);
    EXPECT_EQ(cpu.fault(), Fault::DoubleFault);
}

TEST(M68kAddressError, The68020ReadsOddWordsAndLongs) {
    Machine m(Model::M68020);
    m.bus.put_long(0x2001, 0x11223344);
    m.code({0x2010});  // MOVE.L (A0),D0
    m.cpu.set_a(0, 0x2001);
    m.step();
    EXPECT_EQ(m.cpu.d(0), 0x11223344u);
    EXPECT_EQ(m.cpu.pc(), kCode + 2);
}

// Group 1 and 2 exceptions: vector, stacked PC and the cycles the manual gives for each.
struct TrapCase {
    const char* name;
    std::initializer_list<uint16_t> code;
    int vector;
    bool pc_after;  // the stacked PC is the next instruction (else the faulting one)
    int cycles;
    bool user = false;
};

TEST(M68kTraps, TakeTheirVectorWithTheRightFrame) {
    const TrapCase cases[] = {
        {"ILLEGAL", {0x4afc}, 4, false, 34},
        {"undefined opcode", {0x4e7a, 0x0801}, 4, false, 34},  // MOVEC is not a 68000 instruction
        {"line A", {0xa123}, 10, false, 34},
        {"line F", {0xf123}, 11, false, 34},
        {"TRAP #5", {0x4e45}, 37, true, 34},
        {"TRAP #15", {0x4e4f}, 47, true, 34},
        {"TRAPV", {0x003c, 0x0002, 0x4e76}, 7, true, 34},  // ORI #2,CCR sets V first
        {"CHK above", {0x7010, 0x7205, 0x4181}, 6, true, 38},
        {"CHK negative", {0x70ff, 0x7205, 0x4181}, 6, true, 40},
        {"divide by zero", {0x7000, 0x7200, 0x80c1}, 5, true, 38},
        {"DIVS by zero", {0x7000, 0x7200, 0x81c1}, 5, true, 38},
        {"MOVE to SR in user mode", {0x46fc, 0x2700}, 8, false, 34, true},
        {"STOP in user mode", {0x4e72, 0x2000}, 8, false, 34, true},
        {"RESET in user mode", {0x4e70}, 8, false, 34, true},
        {"RTE in user mode", {0x4e73}, 8, false, 34, true},
        {"MOVE USP in user mode", {0x4e68}, 8, false, 34, true},
        {"ANDI to SR in user mode", {0x027c, 0x2000}, 8, false, 34, true},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.code(c.code);
        if (c.user) m.user_mode();
        uint32_t last = kCode + 2 * uint32_t(c.code.size());
        uint32_t faulting = kCode;
        int cycles = 0;
        for (int guard = 0; guard < 4 && m.cpu.pc() < last && m.cpu.pc() >= kCode; ++guard) {
            faulting = m.cpu.pc();
            cycles = m.step();
        }
        EXPECT_EQ(m.cpu.pc(), m.handler(c.vector));
        EXPECT_EQ(m.cpu.sr() & 0xa000, 0x2000);  // supervisor, trace off
        uint32_t sp = m.cpu.a(7);
        EXPECT_EQ(sp, kStack - 6);
        EXPECT_EQ(m.bus.word(sp) & 0x2000, c.user ? 0 : 0x2000);
        EXPECT_EQ(m.bus.long_at(sp + 2), c.pc_after ? last : faulting);
        EXPECT_EQ(cycles, c.cycles);
    }
}

TEST(M68kTraps, NoTrapWhenTheConditionDoesNotHold) {
    Machine m;
    m.code({0x4e76, 0x7003, 0x7205, 0x4181});  // TRAPV with V clear; CHK 3 within 0..5
    m.cpu.run(1);
    m.cpu.run(1);
    m.cpu.run(1);
    EXPECT_EQ(m.cpu.run(1), 10);
    EXPECT_EQ(m.cpu.pc(), kCode + 8);
}

TEST(M68kTraps, LineHooksTakeTheOpcodeInstead) {
    Machine m;
    uint16_t seen = 0;
    m.cpu.line_a_hook = [&](m68k::Cpu& cpu, uint16_t op) {
        seen = op;
        EXPECT_EQ(cpu.pc(), kCode + 2);  // already past the opcode
        cpu.set_d(0, 42);
        return true;
    };
    m.cpu.line_f_hook = [](m68k::Cpu&, uint16_t) { return false; };
    m.code({0xa00b, 0xf200});
    m.step();
    EXPECT_EQ(seen, 0xa00b);
    EXPECT_EQ(m.cpu.d(0), 42u);
    EXPECT_EQ(m.cpu.pc(), kCode + 2);
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(11));  // refused: the normal exception
}

TEST(M68kTraps, ARefusingExceptionHookHaltsTheCpu) {
    Machine m;
    int seen = -1;
    m.cpu.exception_hook = [&](m68k::Cpu&, int vector) {
        seen = vector;
        return false;
    };
    m.code({0x4e71, 0x4afc, 0x4e71});
    int used = m.cpu.run(1000);
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(m.cpu.fault(), Fault::IllegalInstruction);
    EXPECT_EQ(m.cpu.fault_address(), kCode + 2);
    EXPECT_LT(used, 1000);
    EXPECT_EQ(m.cpu.a(7), kStack);  // nothing stacked
}

TEST(M68kTraps, TraceRunsOneInstructionThenTraps) {
    Machine m;
    m.code({0x7001, 0x7002});
    m.cpu.set_sr(0xa700);
    m.step();
    EXPECT_EQ(m.cpu.d(0), 1u);
    EXPECT_EQ(m.cpu.pc(), kCode + 2);  // the trap is pending before the next instruction
    EXPECT_EQ(m.step(), 34);
    EXPECT_EQ(m.cpu.d(0), 1u);
    EXPECT_EQ(m.cpu.pc(), m.handler(9));
    EXPECT_EQ(m.bus.long_at(m.cpu.a(7) + 2), kCode + 2);
    EXPECT_EQ(m.cpu.sr() & 0x8000, 0);
}

// Illegal, line-A/F and privileged opcodes are not traced; a TRAP is, after its own exception.
TEST(M68kTraps, TraceIsNotTakenAfterIllegalOrPrivilegedOpcodes) {
    struct Case {
        const char* name;
        uint16_t opcode;
        int vector;
        bool traced;
    };
    const Case cases[] = {
        {"ILLEGAL", 0x4afc, 4, false}, {"line A", 0xa000, 10, false}, {"line F", 0xf000, 11, false},
        {"RESET in user mode", 0x4e70, 8, false}, {"TRAP #0", 0x4e40, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.code({c.opcode});
        m.cpu.set_usp(kUserStack);
        m.cpu.set_sr(c.opcode == 0x4e70 ? 0x8000 : 0xa700);
        m.step();
        EXPECT_EQ(m.cpu.pc(), m.handler(c.vector));
        m.step();
        EXPECT_EQ(m.cpu.pc(), c.traced ? m.handler(9) : m.handler(c.vector) + 2);
    }
}

TEST(M68kReturns, RteRtrRtsRestoreTheirState) {
    Machine m;
    // RTE to user mode: frame SR=0x0015, PC=0x1100.
    m.cpu.set_usp(kUserStack);
    m.cpu.set_a(7, kStack - 6);
    m.bus.write16(kStack - 6, 0x0015);
    m.bus.put_long(kStack - 4, 0x1100);
    m.code({0x4e73});
    EXPECT_EQ(m.step(), 20);
    EXPECT_EQ(m.cpu.pc(), 0x1100u);
    EXPECT_EQ(m.cpu.sr(), 0x0015);
    EXPECT_EQ(m.cpu.a(7), kUserStack);
    EXPECT_EQ(m.cpu.ssp(), kStack);
    // RTR keeps the system byte.
    m.cpu.set_a(7, 0x6000);
    m.bus.write16(0x6000, 0xff0a);
    m.bus.put_long(0x6002, 0x1200);
    m.code({0x4e77}, 0x1100);
    EXPECT_EQ(m.step(), 20);
    EXPECT_EQ(m.cpu.pc(), 0x1200u);
    EXPECT_EQ(m.cpu.sr(), 0x000a);
    EXPECT_EQ(m.cpu.a(7), 0x6006u);
}

TEST(M68kReturns, The68020ReadsTheFrameFormat) {
    Machine m(Model::M68020);
    m.code({0x4e45});  // TRAP #5: format 0 frame
    m.step();
    uint32_t sp = m.cpu.a(7);
    EXPECT_EQ(sp, kStack - 8);
    EXPECT_EQ(m.bus.word(sp + 6), 37 * 4);
    m.code({0x4e73}, m.handler(37));
    m.step();
    EXPECT_EQ(m.cpu.pc(), kCode + 2);
    EXPECT_EQ(m.cpu.a(7), kStack);
    // Divide by zero: format 2 with the instruction address.
    m.code({0x7000, 0x7200, 0x80c1}, kCode + 2);
    m.cpu.run(1);
    m.cpu.run(1);
    m.cpu.run(1);
    sp = m.cpu.a(7);
    EXPECT_EQ(sp, kStack - 12);
    EXPECT_EQ(m.bus.word(sp + 6), 0x2000 | 5 * 4);
    EXPECT_EQ(m.bus.long_at(sp + 8), kCode + 6);
    m.code({0x4e73}, m.handler(5));
    m.step();
    EXPECT_EQ(m.cpu.a(7), kStack);
    // An unknown format is a format error.
    m.cpu.set_a(7, 0x6000);
    m.bus.write16(0x6000, 0x2000);
    m.bus.put_long(0x6002, 0x1100);
    m.bus.write16(0x6006, 0x7000);
    m.code({0x4e73}, m.cpu.pc());
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(14));
}

TEST(M68kReturns, RtdAndVbrOnThe68020) {
    Machine m(Model::M68020);
    m.cpu.set_a(7, 0x6000);
    m.bus.put_long(0x6000, 0x1100);
    m.code({0x4e74, 0x0008});  // RTD #8
    m.step();
    EXPECT_EQ(m.cpu.pc(), 0x1100u);
    EXPECT_EQ(m.cpu.a(7), 0x600cu);
    // MOVEC A0,VBR then MOVEC VBR,D1; a trap then uses the moved table.
    m.bus.put_long(0x3000 + 37 * 4, 0x1300);
    m.code({0x41f8, 0x3000, 0x4e7b, 0x8801, 0x4e7a, 0x1801, 0x4e45}, 0x1100);
    for (int i = 0; i < 4; ++i) m.step();
    EXPECT_EQ(m.cpu.vbr(), 0x3000u);
    EXPECT_EQ(m.cpu.d(1), 0x3000u);
    EXPECT_EQ(m.cpu.pc(), 0x1300u);
}

TEST(M68kInterrupts, TakenAboveTheMaskWithTheAutovector) {
    Machine m;
    m.code({0x4e71, 0x4e71, 0x4e71});
    m.cpu.set_sr(0x2200);
    m.cpu.set_interrupt_level(2);  // not above the mask
    m.step();
    EXPECT_EQ(m.cpu.pc(), kCode + 2);
    m.cpu.set_interrupt_level(3);
    EXPECT_EQ(m.step(), 44);
    EXPECT_EQ(m.cpu.pc(), m.handler(24 + 3));
    EXPECT_EQ(m.cpu.sr() & 0x0700, 0x0300);
    EXPECT_EQ(m.bus.word(m.cpu.a(7)), 0x2200);
    EXPECT_EQ(m.bus.long_at(m.cpu.a(7) + 2), kCode + 2);
    m.step();  // the handler runs at level 3: no second interrupt
    EXPECT_EQ(m.cpu.pc(), m.handler(27) + 2);
}

TEST(M68kInterrupts, The68020StacksAFormatWord) {
    Machine m(Model::M68020);
    m.code({0x4e71});
    m.cpu.set_sr(0x2000);
    m.cpu.set_interrupt_level(6);
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(30));
    EXPECT_EQ(m.cpu.a(7), kStack - 8);
    EXPECT_EQ(m.bus.word(m.cpu.a(7) + 6), 30 * 4);
}

TEST(M68kInterrupts, MoveUspReachesTheOtherStack) {
    Machine m;
    m.code({0x41f8, 0x6000, 0x4e60, 0x4e69});  // LEA $6000.W,A0; MOVE A0,USP; MOVE USP,A1
    for (int i = 0; i < 3; ++i) m.step();
    EXPECT_EQ(m.cpu.usp(), 0x6000u);
    EXPECT_EQ(m.cpu.a(1), 0x6000u);
    EXPECT_EQ(m.cpu.a(7), kStack);
}

TEST(M68kInterrupts, AVectoredAcknowledgeChoosesTheVector) {
    Machine m;
    m.bus.vector_for_level[5] = 0x40;
    m.code({0x4e71});
    m.cpu.set_sr(0x2000);
    m.cpu.set_interrupt_level(5);
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(0x40));
}

TEST(M68kInterrupts, LevelSevenIsTakenOncePerEdgeEvenMasked) {
    Machine m;
    m.code({0x4e71});
    m.cpu.set_interrupt_level(7);  // SR mask is 7 after reset
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(31));
    m.step();
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(31) + 2);  // the handler runs; the level stays 7 but is not new
    m.cpu.set_interrupt_level(0);
    m.cpu.set_interrupt_level(7);
    m.step();
    EXPECT_EQ(m.cpu.pc(), m.handler(31));
    EXPECT_EQ(m.cpu.a(7), kStack - 12);
}

TEST(M68kInterrupts, StopWaitsForAnInterrupt) {
    Machine m;
    m.code({0x4e72, 0x2000, 0x7001});
    int used = m.cpu.run(1000);
    EXPECT_TRUE(m.cpu.stopped());
    EXPECT_LT(used, 1000);  // ends the run early
    EXPECT_EQ(m.cpu.sr(), 0x2000);
    EXPECT_EQ(m.cpu.run(500), 500);  // idle time passes
    EXPECT_TRUE(m.cpu.stopped());
    m.cpu.set_interrupt_level(4);
    m.step();
    EXPECT_FALSE(m.cpu.stopped());
    EXPECT_EQ(m.cpu.pc(), m.handler(28));
    EXPECT_EQ(m.bus.long_at(m.cpu.a(7) + 2), kCode + 4);
}

TEST(M68kInterrupts, ResetInstructionResetsTheDevicesOnly) {
    Machine m;
    m.code({0x4e70});
    EXPECT_EQ(m.step(), 132);
    EXPECT_EQ(m.bus.resets, 1);
    EXPECT_EQ(m.cpu.pc(), kCode + 2);
}

TEST(M68kRun, StopRunFromABusCallbackEndsTheSlice) {
    struct StoppingBus : m68k_test::RamBus {
        m68k::Cpu* cpu = nullptr;
        void write8(uint32_t a, uint8_t v) override {
            RamBus::write8(a, v);
            if (a == 0x2000 && cpu) cpu->stop_run();
        }
    } bus;
    bus.put_long(0, kStack);
    bus.put_long(4, kCode);
    m68k::Cpu cpu(bus);
    bus.cpu = &cpu;
    cpu.reset();
    const uint16_t loop[] = {0x4e71, 0x13c0, 0x0000, 0x2000, 0x4e71, 0x60f6};  // NOP; MOVE.B D0,$2000; NOP; BRA
    for (int i = 0; i < 6; ++i) bus.write16(kCode + 2 * i, loop[i]);
    int used = cpu.run(100000);
    EXPECT_EQ(used, 4 + 16);
    EXPECT_EQ(cpu.pc(), kCode + 8);
    EXPECT_EQ(cpu.total_cycles(), uint64_t(used));
}

// With a cycle slot every instruction and exception takes whole slots, in a long run as in single steps.
TEST(M68kRun, CycleSlotsRoundEachInstructionUp) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        int cycles;  // without slots
    };
    const Case cases[] = {
        {"exg d0,d1", {0xc141}, 6},
        {"lsl.l #1,d0", {0xe388}, 10},
        {"clr.l d2", {0x4282}, 6},
        {"nop", {0x4e71}, 4},
        {"address error of move.w (a0),d0", {0x3010}, 58},
    };
    for (int slot : {1, 4}) {
        Machine steps, run;
        uint32_t at = kCode;
        int expected = 0;
        for (const Case& c : cases) {
            steps.code(c.code, at);
            run.code(c.code, at);
            at += uint32_t(2 * c.code.size());
        }
        for (Machine* m : {&steps, &run}) {
            m->cpu.set_a(0, 0x2001);
            m->cpu.set_cycle_slot(slot);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", slot " << slot);
            const int rounded = (c.cycles + slot - 1) / slot * slot;
            EXPECT_EQ(steps.step(), rounded);
            expected += rounded;
        }
        EXPECT_EQ(steps.cpu.pc(), steps.handler(3));
        EXPECT_EQ(run.cpu.run(expected - 1), expected);
        EXPECT_EQ(run.cpu.pc(), run.handler(3));
        EXPECT_EQ(run.cpu.total_cycles(), uint64_t(expected));
    }
}

TEST(M68kRun, AStoppedCpuIdlesInWholeSlots) {
    Machine m;
    m.cpu.set_cycle_slot(4);
    m.code({0x4e72, 0x2000});
    EXPECT_EQ(m.step(), 4);
    EXPECT_TRUE(m.cpu.stopped());
    EXPECT_EQ(m.step(), 4);
    EXPECT_EQ(m.cpu.run(10), 12);
}

}  // namespace
