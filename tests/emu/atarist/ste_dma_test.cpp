// The STE's DMA sound: frame addresses, the counter, once and looped frames,
// rates and the output levels; timer A counting frame ends.
#include "emu/atarist/ste_dma.h"

#include <gtest/gtest.h>

#include <vector>

#include "emu/atarist/mfp68901.h"

namespace {

using atarist::SteDma;
constexpr uint32_t kCpu = 8000000, kOut = 50000;

void set_address(SteDma& dma, uint32_t offset, uint32_t address)
{
    dma.write(offset, uint8_t(address >> 16));
    dma.write(offset + 2, uint8_t(address >> 8));
    dma.write(offset + 4, uint8_t(address));
}

// CPU cycles for n samples at rate.
uint32_t cycles_for(uint32_t n, uint32_t rate)
{
    return uint32_t((uint64_t(n) * kCpu + rate - 1) / rate);
}

uint32_t counter(const SteDma& dma)
{
    return uint32_t(dma.read(0x09)) << 16 | uint32_t(dma.read(0x0B)) << 8 | dma.read(0x0D);
}

TEST(SteDma, PlaysAFrameOnceOrLooped)
{
    std::vector<uint8_t> ram(0x20000, 0);
    for (int i = 0; i < 100; i++)
        ram[0x10000 + i] = uint8_t(i < 50 ? 100 : -100);
    SteDma dma(ram.data(), uint32_t(ram.size()), kCpu, kOut);
    set_address(dma, 0x03, 0x10000);
    set_address(dma, 0x0F, 0x10065);  // the low bit is dropped: 100 bytes
    dma.write(0x21, 0x80 | 0);        // mono, 6258 Hz
    dma.write(0x01, 1);
    EXPECT_EQ(counter(dma), 0x10000u);
    EXPECT_EQ(dma.advance(cycles_for(10, 6258)), 0);  // ten samples
    EXPECT_EQ(counter(dma), 0x1000Au);
    EXPECT_EQ(dma.advance(cycles_for(90, 6258)), 1);
    EXPECT_EQ(dma.read(0x01) & 1, 0);  // played once, stopped
    EXPECT_EQ(dma.advance(kCpu), 0);

    // Looped at 50066 Hz: one frame end per 100 samples.
    dma.write(0x21, 0x80 | 3);
    dma.write(0x01, 3);
    EXPECT_EQ(dma.advance(kCpu), 500);
    EXPECT_EQ(dma.read(0x01), 3);
}

TEST(SteDma, OutputsStereoAtTheOutputRate)
{
    std::vector<uint8_t> ram(0x20000, 0);
    for (int i = 0; i < 200; i += 2) {
        ram[0x10000 + i] = 64;                // left
        ram[0x10000 + i + 1] = uint8_t(-32);  // right
    }
    SteDma dma(ram.data(), uint32_t(ram.size()), kCpu, kOut);
    set_address(dma, 0x03, 0x10000);
    set_address(dma, 0x0F, 0x100C8);
    dma.write(0x21, 3);  // stereo, 50066 Hz
    dma.write(0x01, 3);
    dma.advance(kCpu / 100);  // 10 ms: 500 output frames
    for (int i = 0; i < 500; i++) {
        int left = 0, right = 0;
        dma.next_output(left, right);
        ASSERT_EQ(left, 64 * SteDma::kLevelScale) << i;
        ASSERT_EQ(right, -32 * SteDma::kLevelScale) << i;
    }
    // The microwire registers read back what was written.
    dma.write(0x24, 0x07);
    dma.write(0x25, 0xFF);
    EXPECT_EQ(dma.read(0x24), 0x07);
    EXPECT_EQ(dma.read(0x25), 0xFF);
}

TEST(SteDma, FrameEndsClockTimerAInEventMode)
{
    atarist::Mfp68901 mfp;
    mfp.write(3, 0x20);  // timer A enabled
    mfp.write(9, 0x20);  // and unmasked
    mfp.write(15, 3);    // data 3
    mfp.write(12, 8);    // event count
    mfp.advance(atarist::Mfp68901::kClock);  // the clock does not count
    EXPECT_FALSE(mfp.interrupt_requested());
    mfp.timer_a_event();
    mfp.timer_a_event();
    EXPECT_FALSE(mfp.interrupt_requested());
    mfp.timer_a_event();
    EXPECT_TRUE(mfp.interrupt_requested());
    mfp.write(12, 1);  // back to a delay mode: events are ignored
    mfp.acknowledge();
    for (int i = 0; i < 3; i++)
        mfp.timer_a_event();
    EXPECT_FALSE(mfp.interrupt_requested());
}

// Stopped by a write, the DMA holds its last sample: the first output after
// the stop averages what played before it with that sample, the next ones
// are that sample.
TEST(SteDma, AStopHoldsTheLastSample)
{
    std::vector<uint8_t> ram(0x20000, 0);
    ram[0x10000] = 100;
    ram[0x10001] = 40;
    SteDma dma(ram.data(), uint32_t(ram.size()), kCpu, 10000);  // 800 cycles an output
    set_address(dma, 0x03, 0x10000);
    set_address(dma, 0x0F, 0x10100);
    dma.write(0x21, 0x80 | 3);  // mono, 50066 Hz
    dma.write(0x01, 1);
    dma.advance(400);  // two samples, no output yet
    dma.write(0x01, 0);
    dma.advance(8000);  // 10 outputs, the first with 5 more samples
    int left = 0, right = 0;
    dma.next_output(left, right);
    EXPECT_EQ(left, (100 + 40 + 5 * 40) / 7 * SteDma::kLevelScale);
    for (int i = 0; i < 10; i++) {
        dma.next_output(left, right);
        ASSERT_EQ(left, 40 * SteDma::kLevelScale) << i;
        ASSERT_EQ(right, 40 * SteDma::kLevelScale) << i;
    }
}

// The outputs made while stopped stay queued ahead of those that follow, and
// the queue keeps the oldest 4096 when nothing takes them.
TEST(SteDma, OutputsQueueInOrderUpToTheirLimit)
{
    std::vector<uint8_t> ram(0x20000, 0);
    for (int i = 0; i < 100; i++)
        ram[0x10000 + i] = uint8_t(i);
    SteDma dma(ram.data(), uint32_t(ram.size()), kCpu, 50066);  // one sample an output
    dma.advance(cycles_for(500, 50066));  // stopped: 500 outputs of silence
    set_address(dma, 0x03, 0x10000);
    set_address(dma, 0x0F, 0x10064);
    dma.write(0x21, 0x80 | 3);  // mono, 50066 Hz, looped
    dma.write(0x01, 3);
    dma.advance(cycles_for(3000, 50066) - cycles_for(500, 50066));
    int left = 0, right = 0;
    for (int i = 0; i < 1000; i++) {
        dma.next_output(left, right);
        ASSERT_EQ(left, i < 500 ? 0 : (i - 500) % 100 * SteDma::kLevelScale) << i;
    }
    dma.advance(cycles_for(6000, 50066) - cycles_for(3000, 50066));  // 5000 queued: the last 904 are lost
    for (int i = 1000; i < 1000 + 4096; i++) {
        dma.next_output(left, right);
        ASSERT_EQ(left, (i - 500) % 100 * SteDma::kLevelScale) << i;
    }
    dma.next_output(left, right);  // none queued: the sample playing
    EXPECT_EQ(left, (5999 - 500) % 100 * SteDma::kLevelScale);
}

}  // namespace
