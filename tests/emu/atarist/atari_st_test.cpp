// The whole machine on small replays written here in 68000 code: MFP timer
// interrupts against the CPU's cycles, and what a fault says.
#include "emu/atarist/atari_st.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using atarist::Machine;
constexpr uint32_t kReplay = 0x10000;
constexpr int kTimerAVector = 0x4D;
constexpr int kRate = 44100;

// Records the machine's time at every timer A interrupt acknowledge.
class TimedMachine : public Machine {
  public:
    using Machine::Machine;
    int acknowledge_interrupt(int level) override
    {
        const int vector = Machine::acknowledge_interrupt(level);
        if (vector == kTimerAVector)
            timer_a.push_back(time());
        return vector;
    }
    std::vector<uint64_t> timer_a;
};

std::vector<uint8_t> bytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(uint8_t(w >> 8));
        out.push_back(uint8_t(w));
    }
    return out;
}

// Registers of timer A or B: vector, control and data; its bit in the MFP's A registers.
struct TimerRegisters {
    uint16_t vector, control, data, bit;
};
constexpr TimerRegisters kTimerA{0x134, 0xFA19, 0xFA1F, 5}, kTimerB{0x120, 0xFA1B, 0xFA21, 0};

// Init starts the timer (control, data) with a handler at +0x100 that counts
// at 0xF000, turns the system timer off and points the vertical blank at an
// RTE, with interrupts masked until it returns; exit and play return at once.
// With a handler of its own (ending in RTE), the MFP ends interrupts by itself.
std::vector<uint8_t> timer_replay(const TimerRegisters& timer, int control, int data,
                                  const std::vector<uint16_t>& own_handler = {})
{
    const bool own = !own_handler.empty();
    std::vector<uint8_t> replay =
        bytes({0x6000, 0x000A,                                            // bra.w init
               0x4E75, 0x4E75, 0x4E75, 0x4E75,                            // exit, play
               0x46FC, 0x2700,                                            // init: move.w #0x2700,sr
               0x21FC, 0x0001, 0x0100, timer.vector,                      // move.l #handler,vector.w
               0x21FC, 0x0001, 0x00FE, 0x0070,                            // move.l #rte,0x70.w
               0x08B9, 0x0005, 0x00FF, 0xFA09,                            // bclr #5,0xfffa09: timer C off
               0x13FC, uint16_t(own ? 0x40 : 0x48), 0x00FF, 0xFA17,       // move.b #eoi,0xfffa17
               0x4239, 0x00FF, timer.control,                             // clr.b control
               0x13FC, uint16_t(data), 0x00FF, timer.data,                // move.b #data,data
               0x08F9, timer.bit, 0x00FF, 0xFA07,                         // bset #bit,0xfffa07
               0x08F9, timer.bit, 0x00FF, 0xFA13,                         // bset #bit,0xfffa13
               0x13FC, uint16_t(control), 0x00FF, timer.control,          // move.b #control,control
               0x4E75});
    replay.resize(0xFE);
    const std::vector<uint8_t> handler = bytes(own ? own_handler
                                                   : std::vector<uint16_t>{0x52B9, 0x0000, 0xF000,  // addq.l #1,0xf000
                                                                           0x08B9, timer.bit, 0x00FF,
                                                                           0xFA0F,   // bclr #bit,0xfffa0f
                                                                           0x4E73});  // rte
    replay.push_back(0x4E);  // rte at +0xFE
    replay.push_back(0x73);
    replay.insert(replay.end(), handler.begin(), handler.end());
    return replay;
}

// Puts a play routine at +0x120 of a timer replay and branches play there.
void with_play(std::vector<uint8_t>& replay, const std::vector<uint8_t>& play)
{
    replay.resize(0x120);
    replay.insert(replay.end(), play.begin(), play.end());
    const std::vector<uint8_t> jump = bytes({0x6000, 0x0116});  // at +8: bra.w +0x120
    std::copy(jump.begin(), jump.end(), replay.begin() + 8);
}

uint32_t counted(const std::vector<uint8_t>& ram)
{
    return uint32_t(ram[0xF000]) << 24 | ram[0xF001] << 16 | ram[0xF002] << 8 | ram[0xF003];
}

TEST(AtariSt, TimerInterruptsComeAtTheHardwaresRateToTheCycle)
{
    const struct {
        int mode, data, divisor;  // divisor: prescaler times data
    } cases[] = {{1, 100, 400}, {5, 60, 3840}, {7, 246, 49200}, {3, 0, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        std::vector<uint8_t> ram(1 << 20);
        TimedMachine machine(ram.data(), uint32_t(ram.size()), kRate);
        const std::vector<uint8_t> replay = timer_replay(kTimerA, c.mode, c.data);
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        ASSERT_TRUE(machine.start(kReplay, 1, 50));
        std::vector<int16_t> out(2 * kRate);
        ASSERT_TRUE(machine.render(out.data(), kRate));

        // One period in CPU cycles, from the 2.4576 MHz timer clock.
        const double period = double(c.divisor) * atarist::kCpuClock / atarist::Mfp68901::kClock;
        const auto& times = machine.timer_a;
        ASSERT_GT(times.size(), 10u);
        EXPECT_NEAR(double(times.size()), double(machine.time()) / period, 1.5);
        // Every interrupt taken runs its handler; the last may still be under way.
        EXPECT_NEAR(double(counted(ram)), double(times.size()), 1);
        // The timer counts on whatever the CPU does: an interrupt waits only
        // for the instruction or interrupt under way, and never drifts. Times
        // are whole cycles: the earliest stands for the exact phase.
        double phase = double(times[0]);
        for (size_t k = 0; k < times.size(); k++)
            phase = std::min(phase, double(times[k]) - double(k) * period);
        size_t exact = 0;
        for (size_t k = 0; k < times.size(); k++) {
            const double late = double(times[k]) - double(k) * period - phase;
            EXPECT_LT(late, 120) << k;
            exact += late < 1.5;
        }
        EXPECT_GE(double(exact), 0.95 * double(times.size()));
    }
}

// A timer faster than its interrupt can be taken keeps the CPU in
// back-to-back interrupts: each costs the 68000's 44 cycles, the 12 the ST
// adds to the acknowledge, and the handler. The ST's bus has a slot every 4
// cycles, so an instruction of 6 cycles takes 8 there. Only the play that
// breaks in once a frame (0.1 s: 5 frames) lengthens an interval.
TEST(AtariSt, AnInterruptCostsFiftySixCyclesBeforeItsHandler)
{
    const struct {
        std::vector<uint16_t> handler;
        uint64_t cycles;  // from one interrupt to the next
    } cases[] = {
        {{0x4E73}, 44 + 12 + 20},              // rte
        {{0x4E71, 0x4E73}, 44 + 12 + 4 + 20},  // nop (4) / rte
        {{0xC141, 0x4E73}, 44 + 12 + 8 + 20},  // exg d0,d1 (6) / rte
        {{0xC141, 0xC141, 0x4E73}, 44 + 12 + 16 + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycles);
        std::vector<uint8_t> ram(1 << 20);
        TimedMachine machine(ram.data(), uint32_t(ram.size()), kRate);
        const std::vector<uint8_t> replay = timer_replay(kTimerA, 1, 1, c.handler);  // every 4 timer ticks
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        ASSERT_TRUE(machine.start(kReplay, 1, 50));
        std::vector<int16_t> out(2 * kRate / 10);
        ASSERT_TRUE(machine.render(out.data(), kRate / 10)) << machine.fault();
        const auto& times = machine.timer_a;
        ASSERT_GT(times.size(), 1000u);
        size_t other = 0;
        for (size_t k = 1; k < times.size(); k++) {
            ASSERT_GE(times[k] - times[k - 1], c.cycles) << k;
            other += times[k] - times[k - 1] != c.cycles;
        }
        EXPECT_LE(other, 5u);
    }
}

// A timer routine that takes nearly all of the CPU's time leaves play a short
// gap in every period; one that takes all of it, none, and play interrupts it
// once it has waited a whole frame, giving it back its registers. Either way
// play comes at every frame, with the interrupt mask at the MFP's level, so
// the timer waits for it.
TEST(AtariSt, PlayComesAtEveryFrameBesideABusyTimerRoutine)
{
    const struct {
        uint16_t loops;
        double handler_cycles;  // 56 + 8 + loops * 12 + 16 + 28 + 20, against a period of 1305.7
    } cases[] = {{96, 1280}, {120, 1568}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loops);
        std::vector<uint8_t> replay = timer_replay(kTimerA, 1, 100,
                                                   {0x303C, c.loops,          // move.w #loops,d0
                                                    0x51C8, 0xFFFE,           // dbra d0,*
                                                    0x52B9, 0x0000, 0xF008,   // addq.l #1,0xf008
                                                    0x4E73});                 // rte
        const std::vector<uint8_t> play = bytes({0x40F9, 0x0000, 0xF004,   // move.w sr,0xf004
                                                 0x52B9, 0x0000, 0xF000,   // addq.l #1,0xf000
                                                 0x70FF,                   // moveq #-1,d0
                                                 0x4E75});
        with_play(replay, play);
        std::vector<uint8_t> ram(1 << 20);
        Machine machine(ram.data(), uint32_t(ram.size()), kRate);
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        ASSERT_TRUE(machine.start(kReplay, 1, 50));
        std::vector<int16_t> out(2 * kRate);
        ASSERT_TRUE(machine.render(out.data(), kRate)) << machine.fault();
        EXPECT_NEAR(double(counted(ram)), 50, 1);
        EXPECT_EQ(ram[0xF004] << 8 | ram[0xF005], 0x2600);
        const double handlers = double(ram[0xF00A] << 8 | ram[0xF00B]);
        EXPECT_GT(handlers, 0.97 * double(machine.time()) / std::max(c.handler_cycles, 1305.7));
    }
}

// Play comes at the track's rate of the machine's time, to within one call in
// 20 seconds, however busy timer interrupts keep the CPU: a frame is counted by
// the cycles that passed, not by the cycles the machine was asked to run.
TEST(AtariSt, PlayComesAtTheTracksRateOfMachineTime)
{
    const struct {
        int rate;
        int timer_control, timer_data;  // timer A: stopped, or every 40 ticks (130 cycles)
    } cases[] = {{50, 0, 100}, {59, 0, 100}, {200, 0, 100}, {1000, 0, 100}, {50, 1, 10}, {67, 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, timer control " << c.timer_control);
        std::vector<uint8_t> replay = timer_replay(kTimerA, c.timer_control, c.timer_data, {0x4E73});  // rte
        const std::vector<uint8_t> play = bytes({0x52B9, 0x0000, 0xF000,  // addq.l #1,0xf000
                                                 0x4E75});
        with_play(replay, play);
        std::vector<uint8_t> ram(1 << 20);
        Machine machine(ram.data(), uint32_t(ram.size()), kRate);
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        ASSERT_TRUE(machine.start(kReplay, 1, c.rate));
        const uint64_t start = machine.time();
        std::vector<int16_t> out(2 * kRate);
        for (int second = 0; second < 20; second++)
            ASSERT_TRUE(machine.render(out.data(), kRate)) << machine.fault();
        EXPECT_NEAR(double(counted(ram)), double(machine.time() - start) / atarist::kCpuClock * c.rate, 1);
    }
}

// A frame rate past the CPU's clock (a damaged disk) makes frames of one
// cycle: play runs again each time it returns, and the render ends.
TEST(AtariSt, AFrameRateFasterThanTheCpuPlaysBackToBack)
{
    for (uint32_t rate : {atarist::kCpuClock, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        std::vector<uint8_t> replay = timer_replay(kTimerA, 0, 100);
        with_play(replay, bytes({0x52B9, 0x0000, 0xF000, 0x4E75}));  // addq.l #1,0xf000; rts
        std::vector<uint8_t> ram(1 << 20);
        Machine machine(ram.data(), uint32_t(ram.size()), kRate);
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        ASSERT_TRUE(machine.start(kReplay, 1, rate));
        std::vector<int16_t> out(2 * kRate);
        ASSERT_TRUE(machine.render(out.data(), kRate)) << machine.fault();
        EXPECT_GT(double(counted(ram)), double(machine.time()) / 100) << counted(ram);
    }
}

// In event mode timer B counts the ends of displayed lines: 200 in each PAL
// frame of 313 lines of 512 cycles.
TEST(AtariSt, TimerBCountsDisplayedLines)
{
    std::vector<uint8_t> ram(1 << 20);
    Machine machine(ram.data(), uint32_t(ram.size()), kRate);
    const std::vector<uint8_t> replay = timer_replay(kTimerB, 8, 1);
    ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
    ASSERT_TRUE(machine.start(kReplay, 1, 50));
    std::vector<int16_t> out(2 * kRate);
    ASSERT_TRUE(machine.render(out.data(), kRate));
    EXPECT_NEAR(double(counted(ram)), double(machine.time()) / (313 * 512) * 200, 200);
}

// In pulse-width mode with its active edge bit clear, timer B counts while
// the display enable is low: each frame has 313 * 512 - 200 * 320 such cycles.
TEST(AtariSt, TimerBMeasuresTheDisplayEnablesPulses)
{
    std::vector<uint8_t> ram(1 << 20);
    Machine machine(ram.data(), uint32_t(ram.size()), kRate);
    const std::vector<uint8_t> replay = timer_replay(kTimerB, 9, 0);  // prescaler 4, 256 counts
    ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
    ASSERT_TRUE(machine.start(kReplay, 1, 50));
    std::vector<int16_t> out(2 * kRate);
    ASSERT_TRUE(machine.render(out.data(), kRate));
    const double frames = double(machine.time()) / (313 * 512);
    const double ticks = frames * (313 * 512 - 200 * 320) * atarist::Mfp68901::kClock / atarist::kCpuClock;
    EXPECT_NEAR(double(counted(ram)), ticks / (4 * 256), 2);
}

TEST(AtariSt, FaultsNameTheKindTheAddressAndThePc)
{
    const struct {
        std::vector<uint16_t> init;
        const char* fault;
    } cases[] = {
        {{0x3239, 0x0060, 0x0000}, "bus error reading 0x600000 (pc 0x"},  // move.w 0x600000,d1
        {{0x33C1, 0x00D0, 0x0000}, "bus error writing 0xd00000 (pc 0x"},  // move.w d1,0xd00000
        {{0x3239, 0x0001, 0x0001}, "address error at 0x010001 (pc 0x"},   // move.w 0x10001,d1
        {{0x4AFC}, "illegal instruction at 0x01000c (pc 0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<uint16_t> words = {0x6000, 0x000A, 0x4E75, 0x4E75, 0x4E75, 0x4E75};
        words.insert(words.end(), c.init.begin(), c.init.end());
        words.push_back(0x4E75);
        std::vector<uint8_t> ram(1 << 20);
        Machine machine(ram.data(), uint32_t(ram.size()), kRate);
        const std::vector<uint8_t> replay = bytes(words);
        ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        EXPECT_FALSE(machine.start(kReplay, 1, 50));
        EXPECT_EQ(machine.fault().rfind(c.fault, 0), 0u) << machine.fault();
    }
}

// Init may run for a long time (replays build their tables there); the music
// starts when it returns, so the first play is heard at once.
TEST(AtariSt, TheMusicStartsWhenALongInitReturns)
{
    const std::vector<uint8_t> replay =
        bytes({0x6000, 0x000A,                       // bra.w init
               0x4E75, 0x4E75, 0x6000, 0x002E,       // exit; bra.w play
               0x13FC, 0x0007, 0x00FF, 0x8800,       // init: mixer: tone A only
               0x13FC, 0x00FE, 0x00FF, 0x8802,
               0x13FC, 0x0001, 0x00FF, 0x8800,       // tone A period 0x100
               0x13FC, 0x0001, 0x00FF, 0x8802,
               0x203C, 0x0002, 0x0000,               // move.l #0x20000,d0
               0x5380, 0x66FC,                       // subq.l #1,d0; bne.s: 20 cycles a turn
               0x4E75,
               0x13FC, 0x0008, 0x00FF, 0x8800,       // play: channel A at full
               0x13FC, 0x000F, 0x00FF, 0x8802, 0x4E75});
    std::vector<uint8_t> ram(1 << 20);
    Machine machine(ram.data(), uint32_t(ram.size()), kRate);
    ASSERT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
    ASSERT_TRUE(machine.start(kReplay, 1, 50));
    EXPECT_GT(machine.time(), uint64_t(atarist::kCpuClock) * 3 / 10);
    const int first_frame = kRate / 50;
    std::vector<int16_t> out(2 * first_frame);
    ASSERT_TRUE(machine.render(out.data(), first_frame)) << machine.fault();
    int16_t low = 0, high = 0;
    for (int16_t v : out) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GT(high - low, 8000);
}

// A YM write is heard at the cycle its instruction ends, not at the edge of
// a sample or a block: play's first call waits n turns of a dbra (12 cycles
// each on the ST's bus) and turns channel A up, so the step comes n * 12
// cycles later for each n, at 8021247 / 44100 cycles a sample (to within 27
// cycles, read from the step's half height between samples).
TEST(AtariSt, AYmWriteIsHeardAtItsCycle)
{
    auto step_at = [](uint16_t turns) {
        const std::vector<uint8_t> replay =
            bytes({0x6000, 0x000A,                      // bra.w init
                   0x4E75, 0x4E75, 0x6000, 0x0036,      // exit; bra.w play (+0x40)
                   0x13FC, 0x0007, 0x00FF, 0x8800,      // init: tones and noises off
                   0x13FC, 0x003F, 0x00FF, 0x8802,
                   0x13FC, 0x0000, 0x00FF, 0x8800,      // tone A period 1
                   0x13FC, 0x0001, 0x00FF, 0x8802,
                   0x4E75,                              // rts
                   0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0x4A39, 0x0000, 0xF000,              // play (+0x40): tst.b 0xf000
                   0x661E,                              // bne.s done
                   0x50F9, 0x0000, 0xF000,              // st 0xf000
                   0x303C, turns,                       // move.w #turns,d0
                   0x51C8, 0xFFFE,                      // dbra d0,*
                   0x13FC, 0x0008, 0x00FF, 0x8800,      // channel A at full
                   0x13FC, 0x000F, 0x00FF, 0x8802,
                   0x4E75});                            // done: rts
        std::vector<uint8_t> ram(1 << 20);
        Machine machine(ram.data(), uint32_t(ram.size()), kRate);
        EXPECT_TRUE(machine.load(kReplay, replay.data(), uint32_t(replay.size())));
        EXPECT_TRUE(machine.start(kReplay, 1, 50));
        std::vector<int16_t> out(2 * kRate / 5);
        EXPECT_TRUE(machine.render(out.data(), kRate / 5)) << machine.fault();
        int high = 0;
        for (int16_t v : out)
            high = std::max(high, std::abs(int(v)));
        EXPECT_GT(high, 2000);
        // Where the band-limited step crosses half its height, between samples.
        size_t at = 2;
        while (at < out.size() && std::abs(int(out[at])) < high / 2)
            at += 2;
        const double before = std::abs(int(out[at - 2])), after = std::abs(int(out[at]));
        return double(at / 2 - 1) + (high / 2.0 - before) / (after - before);
    };
    const double first = step_at(0);
    const double cycles_per_sample = double(atarist::kCpuClock) / kRate;
    for (uint16_t turns : {1, 7, 100, 1500, 3000}) {
        SCOPED_TRACE(turns);
        EXPECT_NEAR(step_at(turns) - first, turns * 12 / cycles_per_sample, 0.15);
    }
}

}  // namespace
