// The C players' runtime (multiplication and division gcc calls on the 68000), compiled for the 68000
// and run on our core, against the host's arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "emu/m68k/m68k_test_support.h"

namespace {

using m68k_test::kCode;
using m68k_test::kStack;

enum Routine : uint32_t { kMultiply, kDivideUnsigned, kModuloUnsigned, kDivideSigned, kModuloSigned };

constexpr uint32_t kReturn = 0x0f00;  // a BRA.S * that the routine returns to
constexpr int kCycleLimit = 1200;  // the old bit loops took about 4,000 and more

struct Call {
    uint32_t result;
    int cycles;
};

class Runtime : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream file(VELMORA_AMIGA_RUNTIME, std::ios::binary);
        if (!file) GTEST_SKIP() << "no " << VELMORA_AMIGA_RUNTIME << " (gcc-m68k-linux-gnu missing)";
        const std::vector<uint8_t> code{std::istreambuf_iterator<char>(file), {}};
        ASSERT_LT(code.size(), m68k_test::kHandlers - kCode);
        std::copy(code.begin(), code.end(), machine_.bus.ram.begin() + kCode);
        machine_.code({0x60fe}, kReturn);
    }

    // Calls the routine as gcc does (arguments on the stack, result in D0) and checks that the
    // registers gcc expects kept (D2-D7, A2-A6) are kept.
    Call call(Routine routine, uint32_t a, uint32_t b) {
        m68k::Cpu& cpu = machine_.cpu;
        for (int n = 2; n < 8; ++n) cpu.set_d(n, 0x5a5a0000u + uint32_t(n));
        for (int n = 2; n < 7; ++n) cpu.set_a(n, 0xa5a50000u + uint32_t(n));
        cpu.set_a(7, kStack - 12);
        machine_.bus.put_long(kStack - 12, kReturn);
        machine_.bus.put_long(kStack - 8, a);
        machine_.bus.put_long(kStack - 4, b);
        cpu.set_pc(kCode + 4 * routine);
        int cycles = 0;
        while (cpu.pc() != kReturn && cycles < 100000) cycles += machine_.step();
        for (int n = 2; n < 8; ++n) EXPECT_EQ(cpu.d(n), 0x5a5a0000u + uint32_t(n));
        for (int n = 2; n < 7; ++n) EXPECT_EQ(cpu.a(n), 0xa5a50000u + uint32_t(n));
        EXPECT_EQ(cpu.a(7), kStack - 8);
        return {cpu.d(0), cycles};
    }

    void check_all(uint32_t a, uint32_t b) {
        const int32_t sa = int32_t(a), sb = int32_t(b);
        const bool overflow = sa == std::numeric_limits<int32_t>::min() && sb == -1;
        // A divisor of 0 gives the quotient 0 and the dividend as remainder.
        const uint32_t expected[] = {
            a * b,
            b ? a / b : 0,
            b ? a % b : a,
            b ? (overflow ? a : uint32_t(sa / sb)) : 0,
            b ? (overflow ? 0 : uint32_t(sa % sb)) : a,
        };
        for (Routine routine : {kMultiply, kDivideUnsigned, kModuloUnsigned, kDivideSigned, kModuloSigned}) {
            const Call got = call(routine, a, b);
            ASSERT_EQ(got.result, expected[routine]) << "routine " << routine << std::hex << " a=" << a << " b=" << b;
            EXPECT_LT(got.cycles, kCycleLimit) << "routine " << routine << std::hex << " a=" << a << " b=" << b;
        }
    }

    m68k_test::Machine machine_;
};

TEST_F(Runtime, EdgeValuesMatchTheHost) {
    const uint32_t edges[] = {0,          1,          2,          3,          7,          0x7fff,     0x8000,
                              0xffff,     0x10000,    0x10001,    0x1ffff,    0x12345678, 0x00ffffff, 0x01000000,
                              0x7fffffff, 0x80000000, 0x80000001, 0xfffeffff, 0xffff0000, 0xffff8000, 0xfffffffe,
                              0xffffffff};
    for (uint32_t a : edges)
        for (uint32_t b : edges) check_all(a, b);
}

// Random values of random widths, so small and large divisors and quotients near a word's edge all occur.
TEST_F(Runtime, RandomValuesMatchTheHost) {
    std::mt19937 random(27);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t a = random() >> (random() % 32);
        const uint32_t b = random() >> (random() % 32);
        check_all(a, b);
        check_all(a, -b);
        check_all(a * b + b / 2, b);  // a quotient of exactly a
    }
}

}  // namespace
