// What qemu cannot check: the 68000 timing tables, and instructions whose results qemu does not model
// (ASd/LSd on memory, CMP2/CHK2, PACK/UNPK, TAS on A7), as tables of cases from the user's manual.
#include <gtest/gtest.h>

#include <vector>

#include "emu/m68k/m68k_test_support.h"

namespace {

using m68k::Model;
using m68k_test::kCode;
using m68k_test::Machine;

// A0 = $2000, A1 = $2100, D0 = 5, D1 = 7 (three bits set), all flags clear, unless a case changes them.
struct TimingCase {
    const char* name;
    std::vector<uint16_t> code;
    int cycles;
    uint32_t d0 = 5;
    uint16_t ccr = 0;
};

TEST(M68kTiming, FollowsTheManualsTables) {
    const TimingCase cases[] = {
        {"MOVE.W D0,D1", {0x3200}, 4},
        {"MOVE.B #1,D0", {0x103c, 0x0001}, 8},
        {"MOVE.L #1,D0", {0x203c, 0x0000, 0x0001}, 12},
        {"MOVE.L (A0),(A1)", {0x2290}, 20},
        {"MOVE.W -(A0),-(A1)", {0x3320}, 14},
        {"MOVE.W d16(A0),abs.L", {0x33e8, 0x0010, 0x0000, 0x3000}, 24},
        {"MOVEA.L (A0)+,A1", {0x2258}, 12},
        {"ADD.W (A0),D0", {0xd050}, 8},
        {"ADD.L D1,D0", {0xd081}, 8},
        {"ADD.L (A0),D0", {0xd090}, 14},
        {"ADD.L D0,(A0)", {0xd190}, 20},
        {"ADDI.L #,D0", {0x0680, 0x1234, 0x5678}, 16},
        {"ADDI.W #,(A0)", {0x0650, 0x1234}, 16},
        {"CMPI.L #,D0", {0x0c80, 0x1234, 0x5678}, 14},
        {"ADDQ.L #1,D0", {0x5280}, 8},
        {"ADDQ.W #1,A0", {0x5248}, 8},
        {"ADDA.W D0,A0", {0xd0c0}, 8},
        {"ADDA.L (A0),A1", {0xd3d0}, 14},
        {"CMP.L D1,D0", {0xb081}, 6},
        {"CMPA.W D0,A0", {0xb0c0}, 6},
        {"ADDX.L D0,D1", {0xd380}, 8},
        {"ADDX.L -(A0),-(A1)", {0xd388}, 30},
        {"CMPM.B (A0)+,(A1)+", {0xb308}, 12},
        {"ABCD D0,D1", {0xc300}, 6},
        {"ABCD -(A0),-(A1)", {0xc308}, 18},
        {"CLR.L D0", {0x4280}, 6},
        {"NEG.W (A0)", {0x4450}, 12},
        {"TST.L (A0)", {0x4a90}, 12},
        {"MULU D1,D0", {0xc0c1}, 44},
        {"MULS D1,D0", {0xc1c1}, 42},  // $0007 with a zero below it: two 0-1 changes
        {"DIVU D1,D0", {0x80c1}, 136},  // 5/7: every step of the loop without a subtraction
        {"DIVU overflow", {0x80c1}, 10, 0x70000},
        {"DIVU one subtraction less", {0x80c1}, 134, 0x38000},
        {"DIVS D1,D0", {0x81c1}, 150},
        {"DIVS negative dividend", {0x81c1}, 156, 0xfffffffb},
        {"DIVS overflow", {0x81c1}, 16, 0x70000},
        {"LSL.L #8,D0", {0xe188}, 24},
        {"ASR.W #1,D0", {0xe240}, 8},
        {"ROL.B D1,D0", {0xe338}, 20},
        {"ASL.W (A0)", {0xe1d0}, 12},
        {"BTST #3,D0", {0x0800, 0x0003}, 10},
        {"BSET #3,D0", {0x08c0, 0x0003}, 10},  // a bit of the low word
        {"BSET #17,D0", {0x08c0, 0x0011}, 12},
        {"BCLR #3,D0", {0x0880, 0x0003}, 12},
        {"BCLR #17,D0", {0x0880, 0x0011}, 14},
        {"BCHG D1,D0", {0x0340}, 6},
        {"BTST D1,#imm", {0x033c, 0x0001}, 10},
        {"BTST D1,D0", {0x0300}, 6},
        {"BCHG D1,(A0)", {0x0350}, 12},
        {"Scc true D0", {0x50c0}, 6},
        {"Scc false D0", {0x51c0}, 4},
        {"BEQ.S not taken", {0x6702}, 8},
        {"BEQ.W not taken", {0x6700, 0x0002}, 12},
        {"BEQ.S taken", {0x6702}, 10, 5, 0x04},
        {"BRA.S", {0x6002}, 10},
        {"BSR.W", {0x6100, 0x0002}, 18},
        {"DBF counting", {0x51c8, 0xfffe}, 10},
        {"DBF expired", {0x51c8, 0xfffe}, 14, 0},
        {"DBT", {0x50c8, 0xfffe}, 12},
        {"JMP (A0)", {0x4ed0}, 8},
        {"JMP abs.L", {0x4ef9, 0x0000, 0x2000}, 12},
        {"JSR (A0)", {0x4e90}, 16},
        {"JSR d16(A0)", {0x4ea8, 0x0010}, 18},
        {"LEA d16(A0),A0", {0x41e8, 0x0010}, 8},
        {"LEA d8(A0,D0),A0", {0x41f0, 0x0000}, 12},
        {"PEA (A0)", {0x4850}, 12},
        {"PEA d16(A0)", {0x4868, 0x0010}, 16},
        {"PEA d8(A0,D0)", {0x4870, 0x0000}, 20},
        {"MOVEM.L (A0)+,D0-D3", {0x4cd8, 0x000f}, 44},
        {"MOVEM.W d16(A0),D0-D1", {0x4ca8, 0x0003, 0x0010}, 24},
        {"MOVEM.W D0-D1,-(A7)", {0x48a7, 0xc000}, 16},
        {"MOVEM.L D0-D1,(A0)", {0x48d0, 0x0003}, 24},
        {"MOVEP.W 0(A0),D0", {0x0108, 0x0000}, 16},
        {"MOVEP.L D0,0(A0)", {0x01c8, 0x0000}, 24},
        {"EXG D0,D1", {0xc141}, 6},
        {"SWAP D0", {0x4840}, 4},
        {"EXT.L D0", {0x48c0}, 4},
        {"MOVEQ", {0x7001}, 4},
        {"NOP", {0x4e71}, 4},
        {"LINK A6,#-8", {0x4e56, 0xfff8}, 16},
        {"UNLK A0", {0x4e58}, 12},
        {"MOVE to CCR D0", {0x44c0}, 12},
        {"MOVE from SR D0", {0x40c0}, 6},
        {"ANDI to CCR", {0x023c, 0x00ff}, 20},
        {"NBCD D0", {0x4800}, 6},
        {"TAS D0", {0x4ac0}, 4},
        {"CHK in bounds", {0x4181}, 10},
        {"CHK above", {0x4181}, 38, 8},
        {"CHK negative", {0x4181}, 40, 0xffff},
        {"CHK negative, 16-bit difference positive", {0x4181}, 38, 0x8000},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (size_t i = 0; i < c.code.size(); ++i) m.bus.write16(kCode + 2 * uint32_t(i), c.code[i]);
        m.cpu.set_a(0, 0x2000);
        m.cpu.set_a(1, 0x2100);
        m.cpu.set_d(0, c.d0);
        m.cpu.set_d(1, 7);
        m.cpu.set_sr(uint16_t(0x2700 | c.ccr));
        EXPECT_EQ(m.step(), c.cycles);
    }
}

// One instruction on a value in D0 or at $2000 (A0); checks the result and the CCR.
struct ResultCase {
    const char* name;
    Model model;
    std::vector<uint16_t> code;
    uint32_t d0, d1, memory;  // memory: the long at $2000
    uint32_t expect_d0, expect_memory;
    uint16_t expect_ccr, ccr_mask;
    int vector = -1;  // an exception the case ends in
};

TEST(M68kResults, ManualCases) {
    const Model M0 = Model::M68000, M2 = Model::M68020;
    const ResultCase cases[] = {
        // Memory shifts (one bit, word) with X.
        {"ASR.W (A0)", M0, {0xe0d0}, 0, 0, 0x80010000, 0, 0xc0000000, 0x19, 0x1f},
        {"LSR.W (A0)", M0, {0xe2d0}, 0, 0, 0x80010000, 0, 0x40000000, 0x11, 0x1f},
        {"ASL.W (A0) overflow", M0, {0xe1d0}, 0, 0, 0x40000000, 0, 0x80000000, 0x0a, 0x1f},
        {"LSL.W (A0)", M0, {0xe3d0}, 0, 0, 0x80000000, 0, 0x00000000, 0x15, 0x1f},
        {"ROXR.W (A0)", M0, {0xe4d0}, 0, 0, 0x00010000, 0, 0x00000000, 0x15, 0x1f},
        // CMP2 / CHK2 (68020): bounds at (A0); C when out of bounds, Z on a bound.
        {"CMP2.B unsigned inside", M2, {0x00d0, 0x0000}, 0x20, 0, 0x1030aaaa, 0x20, 0x1030aaaa, 0x00, 0x05},
        {"CMP2.B unsigned above", M2, {0x00d0, 0x0000}, 0x31, 0, 0x1030aaaa, 0x31, 0x1030aaaa, 0x01, 0x05},
        {"CMP2.B on the bound", M2, {0x00d0, 0x0000}, 0x10, 0, 0x1030aaaa, 0x10, 0x1030aaaa, 0x04, 0x05},
        {"CMP2.B signed range", M2, {0x00d0, 0x0000}, 0xfe, 0, 0xf005aaaa, 0xfe, 0xf005aaaa, 0x00, 0x05},
        {"CMP2.B signed below", M2, {0x00d0, 0x0000}, 0xe0, 0, 0xf005aaaa, 0xe0, 0xf005aaaa, 0x01, 0x05},
        {"CMP2.W uses the low word", M2, {0x02d0, 0x0000}, 0xffff0150, 0, 0x01000200, 0xffff0150, 0x01000200, 0,
         0x05},
        {"CHK2.L out of bounds traps", M2, {0x04d0, 0x0800}, 0x9, 0, 0x0000000a, 0x9, 0x0000000a, 0x01, 0x01, 6},
        {"CHK.L far above a negative bound traps", M2, {0x4101}, 0x7fffffff, 0x80000000, 0, 0, 0, 0, 0, 6},
        // PACK / UNPK (68020): ASCII digits to BCD and back.
        {"UNPK D0,D0,#$3030", M2, {0x8180, 0x3030}, 0xffff0012, 0, 0, 0xffff3132, 0, 0, 0},
        {"PACK D0,D0,#$CFD0", M2, {0x8140, 0xcfd0}, 0xaaaa3132, 0, 0, 0xaaaa3112, 0, 0, 0},
        // BCD.
        {"ABCD D1,D0 carry", M0, {0xc101}, 0x99, 0x01, 0, 0x00, 0, 0x11, 0x15},
        {"SBCD D1,D0 borrow", M0, {0x8101}, 0x00, 0x01, 0, 0x99, 0, 0x11, 0x15},
        {"NBCD D0", M0, {0x4800}, 0x01, 0, 0, 0x99, 0, 0x19, 0x1f},
        // BCD as the chip: a binary sum corrected by 6 per digit, V the correction's overflow.
        {"ABCD non-BCD digit", M0, {0xc101}, 0x0f, 0x01, 0, 0x16, 0, 0x00, 0x1b},
        {"ABCD correction sets V", M0, {0xc101}, 0x7a, 0x00, 0, 0x80, 0, 0x0a, 0x1b},
        {"SBCD low-digit borrow", M0, {0x8101}, 0x53, 0x4f, 0, 0xfe, 0, 0x19, 0x1b},
        {"NBCD correction sets V", M0, {0x4800}, 0x30, 0, 0, 0x70, 0, 0x13, 0x1b},
        // DIVU/DIVS overflow leaves the register, sets N and V, clears Z and C.
        {"DIVU overflow", M0, {0x80c1}, 0x00100000, 1, 0, 0x00100000, 0, 0x0a, 0x0f},
        {"DIVS overflow", M0, {0x81c1}, 0x00010000, 0xffffffff, 0, 0x00010000, 0, 0x0a, 0x0f},
        // CHK: Z for a zero register, V and C cleared.
        {"CHK zero register", M0, {0x4181}, 0, 7, 0, 0, 0, 0x04, 0x0f},
        {"DIVS -32768 fits", M0, {0x81c1}, 0x00008000, 0xffffffff, 0, 0x00008000, 0, 0x08, 0x0b},
        {"DIVS remainder sign", M0, {0x81c1}, 0xfffffff9, 2, 0, 0xfffffffd, 0, 0x08, 0x0f},
        // Multiply and divide long (68020).
        {"MULU.L 64-bit", M2, {0x4c01, 0x0402}, 0xffffffff, 0xffffffff, 0, 0x00000001, 0, 0x08, 0x0f},
        {"MULS.L overflow", M2, {0x4c01, 0x0800}, 0x00010000, 0x00010000, 0, 0, 0, 0x06, 0x0f},
        {"DIVS.L", M2, {0x4c41, 0x0800}, 0xffffff9c, 7, 0, 0xfffffff2, 0, 0x08, 0x0f},
        {"DIVU.L by zero", M2, {0x4c41, 0x0000}, 5, 0, 0, 5, 0, 0x00, 0x01, 5},
        {"EXTB.L", M2, {0x49c0}, 0x12345680, 0, 0, 0xffffff80, 0, 0x08, 0x0f},
        // Bit fields (68020).
        {"BFEXTU (A0){4:8},D0", M2, {0xe9d0, 0x0108}, 0, 0, 0x12345678, 0x23, 0x12345678, 0x00, 0x0f},
        {"BFINS D1,(A0){28:8}", M2, {0xefd0, 0x1708}, 0, 0xab, 0x12345678, 0, 0x1234567a, 0x08, 0x0f},
        {"BFFFO (A0){0:32},D0", M2, {0xedd0, 0x0000}, 0, 0, 0x00080000, 12, 0x00080000, 0x00, 0x0f},
        {"BFSET D0{30:4}", M2, {0xeec0, 0x0784}, 0x00000000, 0, 0, 0xc0000003, 0, 0x04, 0x0f},
        {"CAS.L equal", M2, {0x0ed0, 0x0040}, 0x12345678, 0xcafe, 0x12345678, 0x12345678, 0xcafe, 0x04, 0x0f},
        {"CAS.L different", M2, {0x0ed0, 0x0040}, 1, 0xcafe, 0x12345678, 0x12345678, 0x12345678, 0x00, 0x0f},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(c.model);
        for (size_t i = 0; i < c.code.size(); ++i) m.bus.write16(kCode + 2 * uint32_t(i), c.code[i]);
        m.cpu.set_a(0, 0x2000);
        m.cpu.set_a(1, 0x2100);
        m.cpu.set_d(0, c.d0);
        m.cpu.set_d(1, c.d1);
        m.bus.put_long(0x2000, c.memory);
        m.step();
        if (c.vector >= 0) {
            EXPECT_EQ(m.cpu.pc(), m.handler(c.vector));
            continue;
        }
        EXPECT_EQ(m.cpu.pc(), kCode + 2 * uint32_t(c.code.size()));
        EXPECT_EQ(m.cpu.d(0), c.expect_d0);
        EXPECT_EQ(m.bus.long_at(0x2000), c.expect_memory);
        EXPECT_EQ(m.cpu.sr() & c.ccr_mask, c.expect_ccr & c.ccr_mask);
    }
}

TEST(M68kResults, PackAndUnpackThroughMemory) {
    Machine m(Model::M68020);
    m.bus.write16(0x2000, 0x3738);  // "78"
    m.code({0x8348, 0xcfd0,         // PACK -(A0),-(A1),#$CFD0
            0x8389, 0x3030});       // UNPK -(A1),-(A1),#$3030
    m.cpu.set_a(0, 0x2002);
    m.cpu.set_a(1, 0x2102);
    m.step();
    EXPECT_EQ(m.bus.read8(0x2101), 0x78);
    EXPECT_EQ(m.cpu.a(0), 0x2000u);
    EXPECT_EQ(m.cpu.a(1), 0x2101u);
    m.cpu.set_a(1, 0x2102);
    m.step();
    EXPECT_EQ(m.bus.read8(0x20ff), 0x37);
    EXPECT_EQ(m.bus.read8(0x2100), 0x38);
    EXPECT_EQ(m.cpu.a(1), 0x20ffu);
}

TEST(M68kResults, ByteAccessThroughA7KeepsTheStackEven) {
    Machine m;
    m.code({0x4adf, 0x1f00});  // TAS (A7)+ ; MOVE.B D0,-(A7)
    m.cpu.set_a(7, 0x6000);
    m.bus.write8(0x6000, 0x01);
    m.step();
    EXPECT_EQ(m.cpu.a(7), 0x6002u);
    EXPECT_EQ(m.bus.read8(0x6000), 0x81);
    m.cpu.set_d(0, 0x5a);
    m.step();
    EXPECT_EQ(m.cpu.a(7), 0x6000u);
    EXPECT_EQ(m.bus.read8(0x6000), 0x5a);
}

TEST(M68kResults, The68000DrivesTwentyFourAddressBits) {
    for (Model model : {Model::M68000, Model::M68020}) {
        Machine m(model);
        m.bus.put_long(0x2000, 0x11223344);
        m.code({0x2039, 0xff00, 0x2000});  // MOVE.L $FF002000,D0
        m.step();
        EXPECT_EQ(m.cpu.d(0), model == Model::M68000 ? 0x11223344u : 0xffffffffu);
    }
}

TEST(M68kResults, MappedRamAndTheBusGiveTheSameResults) {
    // A word copy loop run once through the bus and once through the mapped fast path.
    const uint16_t loop[] = {0x41f8, 0x2000, 0x43f8, 0x3000, 0x7007, 0x32d8, 0x51c8, 0xfffc, 0x4e71};
    uint64_t cycles[2];
    for (int mapped = 0; mapped < 2; ++mapped) {
        Machine m(Model::M68000, mapped != 0);
        for (int i = 0; i < 9; ++i) m.bus.write16(kCode + 2 * uint32_t(i), loop[i]);
        for (int i = 0; i < 16; ++i) m.bus.write8(0x2000 + uint32_t(i), uint8_t(i * 17));
        while (m.cpu.pc() != kCode + 16) m.step();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.bus.read8(0x3000 + uint32_t(i)), uint8_t(i * 17));
        cycles[mapped] = m.cpu.total_cycles();
    }
    EXPECT_EQ(cycles[0], cycles[1]);
}

}  // namespace
