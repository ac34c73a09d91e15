// The STE's Microwire: the shift a replay waits on, and the LMC1992 commands.
#include "emu/atarist/microwire.h"

#include <gtest/gtest.h>

namespace {

using atarist::Microwire;

uint16_t read_word(const Microwire& wire, uint32_t offset, uint64_t now)
{
    return uint16_t(wire.read(offset, now) << 8 | wire.read(offset + 1, now));
}

void write_word(Microwire& wire, uint32_t offset, uint16_t value, uint64_t now)
{
    wire.write(offset, uint8_t(value >> 8), now);
    wire.write(offset + 1, uint8_t(value), now);
}

TEST(Microwire, RegistersRotateWhileTheWordGoesOut)
{
    Microwire wire;
    write_word(wire, Microwire::kMask, 0x07FF, 1000);
    write_word(wire, Microwire::kData, 0x04E2, 1000);  // master volume 34: -12 dB
    EXPECT_TRUE(wire.busy(1000));
    EXPECT_EQ(read_word(wire, Microwire::kMask, 1000), 0x07FF);
    EXPECT_EQ(read_word(wire, Microwire::kMask, 1000 + 3 * Microwire::kCyclesPerBit), 0x3FF8);
    EXPECT_EQ(read_word(wire, Microwire::kData, 1000 + 4 * Microwire::kCyclesPerBit), 0x4E20);
    EXPECT_EQ(wire.left_gain(), 4096);  // not yet out
    const uint64_t end = 1000 + 16 * Microwire::kCyclesPerBit;
    EXPECT_FALSE(wire.busy(end));
    EXPECT_EQ(read_word(wire, Microwire::kMask, end), 0x07FF);
    wire.update(end);
    EXPECT_EQ(wire.left_gain(), 1029);  // 4096 * 10^(-12/20)
    EXPECT_EQ(wire.right_gain(), 1029);
}

TEST(Microwire, CommandsSetVolumesAndTheYmMix)
{
    const struct {
        uint16_t data;  // under the mask 0x07FF
        int ym, left, right;
    } cases[] = {
        {0x050A, 4096, 4096, 410},   // right volume 10: -20 dB
        {0x054F, 4096, 1295, 4096},  // left volume 15: -10 dB
        {0x0400, 1029, 4096, 4096},  // mix 0: YM 12 dB down
        {0x0402, 0, 4096, 4096},     // mix 2: no YM
        {0x0380, 4096, 4096, 4096},  // another chip's address: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        Microwire wire;
        write_word(wire, Microwire::kMask, 0x07FF, 0);
        write_word(wire, Microwire::kData, c.data, 0);
        wire.update(1000);
        EXPECT_EQ(wire.ym_gain(), c.ym);
        EXPECT_EQ(wire.left_gain(), c.left);
        EXPECT_EQ(wire.right_gain(), c.right);
    }
}

}  // namespace
