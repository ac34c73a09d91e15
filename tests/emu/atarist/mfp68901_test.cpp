// The MFP's timers and interrupt logic, in timer-clock ticks.
#include "emu/atarist/mfp68901.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using atarist::Mfp68901;
constexpr int kAer = 1, kIera = 3, kIerb = 4, kIpra = 5, kIsra = 7, kImra = 9, kImrb = 10, kVr = 11, kTacr = 12,
              kTcdcr = 14, kTadr = 15, kTcdr = 17, kTddr = 18;

// Interrupts of one timer counted over one second of the timer clock.
int interrupts_per_second(Mfp68901& mfp)
{
    int count = 0;
    for (uint32_t tick = 0; tick < Mfp68901::kClock; tick += 64) {
        mfp.advance(64);
        while (mfp.acknowledge() >= 0)
            count++;
    }
    return count;
}

TEST(Mfp68901, TimerRatesFollowPrescalerAndData)
{
    const struct {
        int mode;
        int data;
        int per_second;
    } cases[] = {
        {7, 246, 49},  // 2457600 / 200 / 246 = 49.95
        {1, 192, 3200},
        {4, 0, 192},   // data 0 counts 256: 2457600 / 50 / 256
        {5, 60, 640},
    };
    for (const auto& c : cases) {
        Mfp68901 mfp;
        mfp.write(kIera, 0x20);
        mfp.write(kImra, 0x20);
        mfp.write(kTadr, uint8_t(c.data));
        mfp.write(kTacr, uint8_t(c.mode));
        EXPECT_NEAR(interrupts_per_second(mfp), c.per_second, 1) << c.mode << "/" << c.data;
    }
}

TEST(Mfp68901, NextEventAndStoppedTimers)
{
    Mfp68901 mfp;
    EXPECT_EQ(mfp.ticks_to_next_event(), 0u);
    mfp.write(kTcdr, 10);
    mfp.write(kTcdcr, 0x10);  // timer C, prescaler 4
    EXPECT_EQ(mfp.ticks_to_next_event(), 40u);
    mfp.advance(39);
    EXPECT_EQ(mfp.ticks_to_next_event(), 1u);
    mfp.advance(1);
    EXPECT_EQ(mfp.ticks_to_next_event(), 40u);
    // Disabled channels raise no request.
    EXPECT_FALSE(mfp.interrupt_requested());
}

// Timer D enabled and unmasked, started with data at a prescaler mode.
void start_timer_d(Mfp68901& mfp, uint8_t data, uint8_t mode)
{
    mfp.write(kIerb, 0x10);
    mfp.write(kImrb, 0x10);
    mfp.write(kTddr, data);
    mfp.write(kTcdcr, mode);
}

// Delay mode: a stopped timer keeps its count but loses what its prescaler
// had counted; a data write loads the counter of a stopped timer at once, and
// of a running one only at its next time-out, the reload.
TEST(Mfp68901, StopStartAndDataWritesInDelayMode)
{
    Mfp68901 mfp;
    start_timer_d(mfp, 188, 0x06);  // prescaler 100
    mfp.advance(150);         // one count, half of the next
    EXPECT_EQ(mfp.read(kTddr), 187);
    mfp.write(kTcdcr, 0x00);
    mfp.advance(1000);
    EXPECT_EQ(mfp.read(kTddr), 187);
    EXPECT_EQ(mfp.ticks_to_next_event(), 0u);
    mfp.write(kTcdcr, 0x06);  // the prescaler starts again from 0
    EXPECT_EQ(mfp.ticks_to_next_event(), 187u * 100);
    mfp.advance(99);
    EXPECT_EQ(mfp.read(kTddr), 187);
    mfp.advance(1);
    EXPECT_EQ(mfp.read(kTddr), 186);

    mfp.write(kTddr, 10);  // running: only the reload changes
    EXPECT_EQ(mfp.read(kTddr), 186);
    mfp.advance(186 * 100 - 1);
    EXPECT_FALSE(mfp.interrupt_requested());
    mfp.advance(1);
    EXPECT_TRUE(mfp.interrupt_requested());
    EXPECT_EQ(mfp.read(kTddr), 10);
    EXPECT_EQ(mfp.ticks_to_next_event(), 10u * 100);

    mfp.write(kTcdcr, 0x00);
    mfp.write(kTddr, 50);  // stopped: the counter too
    EXPECT_EQ(mfp.read(kTddr), 50);
}

// In pulse-width mode a timer counts its prescaled clock only while its input
// is active: high with its active edge bit set, low with it clear.
TEST(Mfp68901, PulseWidthModesCountWhileTheInputIsActive)
{
    const struct {
        int timer;
        uint8_t control_register, data_register, enable_bit, edge_bit;
    } timers[] = {{0, kTacr, kTadr, 0x20, 0x10}, {1, kTacr + 1, kTadr + 1, 0x01, 0x08}};
    const struct {
        bool edge_bit_set, input_high, counts;
    } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}, {true, false, false}};
    for (const auto& t : timers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "timer " << t.timer << " edge bit " << c.edge_bit_set << " input "
                                            << c.input_high);
            Mfp68901 mfp;
            mfp.write(kIera, t.enable_bit);
            mfp.write(kImra, t.enable_bit);
            mfp.write(kAer, c.edge_bit_set ? t.edge_bit : 0);
            mfp.set_timer_input(t.timer, c.input_high);
            mfp.write(t.data_register, 10);
            mfp.write(t.control_register, 0x0B);  // pulse width, prescaler 16: 160 ticks a period
            EXPECT_EQ(mfp.ticks_to_next_event(), c.counts ? 160u : 0u);
            mfp.advance(100);
            EXPECT_EQ(mfp.read(t.data_register), c.counts ? 4 : 10);  // 6 counts of 16 ticks, 4 left
            if (!c.counts)
                continue;
            // The other level holds the count where it is; the active one goes on.
            mfp.set_timer_input(t.timer, !c.input_high);
            mfp.advance(1000);
            EXPECT_EQ(mfp.read(t.data_register), 4);
            EXPECT_FALSE(mfp.interrupt_requested());
            mfp.set_timer_input(t.timer, c.input_high);
            mfp.advance(60);
            EXPECT_TRUE(mfp.interrupt_requested());
        }
    }
}

TEST(Mfp68901, PrioritiesMaskAndInService)
{
    Mfp68901 mfp;
    mfp.write(kVr, 0x48);      // vector base 0x40, software end of interrupt
    mfp.write(kIera, 0x20);    // timer A
    mfp.write(kIerb, 0x30);    // timers C and D
    mfp.write(kImrb, 0x30);
    mfp.write(kTcdr, 1);
    mfp.write(kTddr, 1);
    mfp.write(kTcdcr, 0x11);   // both at prescaler 4
    mfp.advance(4);
    ASSERT_TRUE(mfp.interrupt_requested());
    EXPECT_EQ(mfp.acknowledge(), 0x45);  // timer C (channel 5) before timer D (4)
    EXPECT_FALSE(mfp.interrupt_requested());  // D waits while C is in service
    mfp.write(kIsra + 1, uint8_t(~0x20));     // end of C's interrupt
    EXPECT_EQ(mfp.acknowledge(), 0x44);

    // Timer A is masked: pending but silent until unmasked.
    mfp.write(kTadr, 1);
    mfp.write(kTacr, 1);
    mfp.write(kIsra + 1, 0);
    mfp.advance(4);
    EXPECT_EQ(mfp.read(kIpra) & 0x20, 0x20);
    mfp.write(kTcdcr, 0);
    mfp.write(kIpra + 1, 0);
    EXPECT_FALSE(mfp.interrupt_requested());
    mfp.write(kImra, 0x20);
    EXPECT_EQ(mfp.acknowledge(), 0x4D);
    // Writing a 0 to a pending bit clears it.
    mfp.advance(4);
    mfp.write(kIpra, 0);
    EXPECT_EQ(mfp.read(kIpra), 0);
}

// With the vector register's S bit clear the MFP ends each interrupt as it
// is taken; switching to that mode ends those in service.
TEST(Mfp68901, AutomaticEndOfInterruptLeavesNoneInService)
{
    Mfp68901 mfp;
    mfp.write(kVr, 0x48);
    mfp.write(kIerb, 0x30);  // timers C and D
    mfp.write(kImrb, 0x30);
    mfp.write(kTcdr, 1);
    mfp.write(kTddr, 1);
    mfp.write(kTcdcr, 0x11);
    mfp.advance(4);
    EXPECT_EQ(mfp.acknowledge(), 0x45);
    EXPECT_EQ(mfp.read(kIsra + 1), 0x20);
    EXPECT_FALSE(mfp.interrupt_requested());  // D waits for C
    mfp.write(kVr, 0x40);
    EXPECT_EQ(mfp.read(kIsra + 1), 0);
    EXPECT_EQ(mfp.acknowledge(), 0x44);
    EXPECT_EQ(mfp.read(kIsra + 1), 0);
}

// A prescaler changed under a running timer keeps the ticks its count had:
// the next advance, however short, counts them at the new prescaler.
TEST(Mfp68901, APrescalerChangedAsATimerRunsCountsAtTheNextAdvance)
{
    Mfp68901 mfp;
    start_timer_d(mfp, 10, 0x07);  // prescaler 200
    mfp.advance(150);
    mfp.write(kTcdcr, 0x01);  // prescaler 4: 150 ticks are 37 counts
    EXPECT_EQ(mfp.read(kTddr), 10);
    EXPECT_FALSE(mfp.interrupt_requested());
    mfp.advance(0);
    EXPECT_TRUE(mfp.interrupt_requested());
    EXPECT_EQ(mfp.read(kTddr), 3);
    EXPECT_EQ(mfp.ticks_to_next_event(), 3u * 4 - 2);
}

// Ticks added up and a long advance after them are counted together.
TEST(Mfp68901, ALongAdvanceAfterShortOnes)
{
    Mfp68901 mfp;
    start_timer_d(mfp, 10, 0x01);  // prescaler 4: 40 ticks a period
    mfp.advance(5);
    mfp.advance(UINT32_MAX);  // 4294967300 ticks in all: 1073741825 counts
    EXPECT_TRUE(mfp.interrupt_requested());
    EXPECT_EQ(mfp.read(kTddr), 10 - 1073741825 % 10);
    EXPECT_EQ(mfp.ticks_to_next_event(), 5u * 4);
}

// Three timers (one gated by its input) advanced in steps of every size: the
// counters, the next event and the requests follow the ticks as counted here.
TEST(Mfp68901, CountersFollowTheTicksWhateverTheSteps)
{
    struct Timer {
        int channel;
        uint8_t data_register;
        uint32_t data, prescale, ticks = 0;
    };
    Timer timers[] = {{13, kTadr, 20, 16}, {5, kTcdr, 37, 10}, {4, kTddr, 5, 64}};
    Mfp68901 mfp;
    mfp.write(kVr, 0x40);
    mfp.write(kIera, 0x20);
    mfp.write(kImra, 0x20);
    mfp.write(kIerb, 0x30);
    mfp.write(kImrb, 0x30);
    mfp.write(kAer, 0x10);  // timer A counts while its input is high
    for (const Timer& t : timers)
        mfp.write(t.data_register, uint8_t(t.data));
    mfp.write(kTacr, 0x0B);   // pulse width, prescaler 16
    mfp.write(kTcdcr, 0x25);  // C at prescaler 10, D at 64
    bool input_high = true;
    const uint32_t steps[] = {1, 7, 250, 13, 3000, 64};
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        uint32_t periods_before[3];
        for (int i = 0; i < 3; i++)
            periods_before[i] = timers[i].ticks / timers[i].prescale / timers[i].data;
        for (uint32_t step : steps) {
            // The input changes between reads, with ticks not yet counted.
            if (round % 3 == 2 && step == 13) {
                input_high = !input_high;
                mfp.set_timer_input(0, input_high);
            }
            mfp.advance(step);
            uint32_t next = 0;
            for (Timer& t : timers) {
                if (&t == &timers[0] && !input_high)
                    continue;
                t.ticks += step;
                const uint32_t counter = t.data - t.ticks / t.prescale % t.data;
                const uint32_t until = counter * t.prescale - t.ticks % t.prescale;
                next = next ? std::min(next, until) : until;
            }
            ASSERT_EQ(mfp.ticks_to_next_event(), next);
        }
        uint16_t requested = 0;
        for (int vector; (vector = mfp.acknowledge()) >= 0;)
            requested |= uint16_t(1u << (vector - 0x40));
        for (int i = 0; i < 3; i++) {
            const Timer& t = timers[i];
            EXPECT_EQ(mfp.read(t.data_register), t.data - t.ticks / t.prescale % t.data) << t.channel;
            EXPECT_EQ(bool(requested & (1u << t.channel)), t.ticks / t.prescale / t.data > periods_before[i])
                << t.channel;
        }
    }
}

}  // namespace
