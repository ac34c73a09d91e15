#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/amiga/machine.h"
#include "emu/amiga/machine_rig.h"
#include "emu/amiga/uaerc.h"

namespace {

using amiga_test::Rig;

constexpr uint32_t kSample = 0x4000;
constexpr double kColourClock = amiga::Paula::kCpuClock / 2.0;

// Handler: addq.l #1,$200.w; move.w #bits,$dff09c; rte.
void install_counter(Rig& rig, int autovector_level, uint16_t intreq_bits, uint32_t at = 0x2000)
{
    rig.words(at, {0x52B8, 0x0200, 0x33FC, intreq_bits, 0x00DF, 0xF09C, 0x4E73});
    rig.vector(24 + autovector_level, at);
}

// An 8-byte square wave, +amplitude then -amplitude, played on `channel`.
void play_square(Rig& rig, int channel, uint16_t period, uint16_t volume, int8_t amplitude = 100)
{
    for (int i = 0; i < 8; i++)
        rig.machine.write8(kSample + uint32_t(i), uint8_t(i < 4 ? amplitude : -amplitude));
    const uint32_t base = 0xDFF0A0 + 16 * uint32_t(channel);
    rig.machine.write16(base + 0, uint16_t(kSample >> 16));
    rig.machine.write16(base + 2, uint16_t(kSample));
    rig.machine.write16(base + 4, 4);
    rig.machine.write16(base + 6, period);
    rig.machine.write16(base + 8, volume);
    rig.machine.write16(0xDFF096, uint16_t(0x8200 | (1u << channel)));
}

double frequency(const std::vector<int32_t>& s, size_t from)
{
    int rises = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (rises++ == 0)
                first = i;
            last = i;
        }
    return rises < 2 ? 0 : (rises - 1) * 44100.0 / double(last - first);
}

double rms(const std::vector<int32_t>& s, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); i++)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(s.size() - from));
}

TEST(AmigaPaula, SquareWaveHasItsPeriodFrequencyAndVolumeLevel)
{
    struct Case {
        int channel;
        uint16_t period, volume;
    };
    for (Case c : {Case{0, 400, 64}, Case{1, 200, 32}, Case{2, 1000, 64}, Case{3, 254, 16}}) {
        Rig rig;
        rig.start_idle();
        play_square(rig, c.channel, c.period, c.volume);
        rig.seconds(0.5);
        const std::vector<int32_t>& out = rig.channel[size_t(c.channel)];
        ASSERT_GT(out.size(), 20000u);
        EXPECT_NEAR(frequency(out, 1000), kColourClock / (c.period * 8.0), kColourClock / (c.period * 8.0) / 200)
            << c.period;
        // A square wave's RMS is its amplitude: 100 * volume * 2 (band limiting keeps it within a few %).
        EXPECT_NEAR(rms(out, 1000), 200.0 * c.volume, 200.0 * c.volume * 0.05) << c.volume;
        for (int other = 0; other < 4; other++) {
            if (other != c.channel) {
                EXPECT_EQ(rms(rig.channel[size_t(other)], 0), 0.0);
            }
        }
    }
}

TEST(AmigaPaula, DmaOffSilencesAndOnRestarts)
{
    Rig rig;
    rig.start_idle();
    play_square(rig, 2, 300, 64);
    rig.seconds(0.1);
    rig.machine.write16(0xDFF096, 0x0004);
    const size_t off = rig.channel[2].size();
    rig.seconds(0.1);
    EXPECT_EQ(rig.machine.read16(0xDFF002) & 0x0004, 0);
    // After the filter tail, nothing.
    EXPECT_EQ(rms(rig.channel[2], off + 100), 0.0);
    rig.machine.write16(0xDFF096, 0x8004);
    const size_t on = rig.channel[2].size();
    rig.seconds(0.1);
    EXPECT_GT(rms(rig.channel[2], on), 10000.0);
    // DMAEN off stops every channel too.
    rig.machine.write16(0xDFF096, 0x0200);
    const size_t master = rig.channel[2].size();
    rig.seconds(0.1);
    EXPECT_EQ(rms(rig.channel[2], master + 100), 0.0);
}

TEST(AmigaPaula, BlockInterruptFiresOncePerBlock)
{
    Rig rig;
    install_counter(rig, 4, 0x0080);
    rig.start_idle();
    rig.machine.write16(0xDFF09A, 0xC080);
    play_square(rig, 0, 400, 64);  // 8 bytes a block: colour clock / 3200 blocks a second
    rig.seconds(1.0);
    EXPECT_NEAR(double(rig.long_from(0x200)), kColourClock / 3200.0, 3.0);
}

TEST(AmigaPaula, AttachedChannelModulatesItsNeighbourAndIsSilent)
{
    Rig rig;
    rig.start_idle();
    // Channel 0's data become channel 1's volume: 64 then 16.
    rig.words(0x5000, {64, 16});
    rig.machine.write16(0xDFF09E, 0x8001);
    rig.machine.write16(0xDFF0A0, 0);
    rig.machine.write16(0xDFF0A2, 0x5000);
    rig.machine.write16(0xDFF0A4, 2);
    rig.machine.write16(0xDFF0A6, 20000);
    play_square(rig, 1, 300, 0);
    rig.machine.write16(0xDFF096, 0x8201);
    rig.seconds(0.5);
    EXPECT_EQ(rms(rig.channel[0], 0), 0.0);
    const double level = rms(rig.channel[1], 1000);
    EXPECT_GT(level, 200.0 * 16 * 0.9);
    EXPECT_LT(level, 200.0 * 64 * 0.9);
}

TEST(AmigaPaula, LedFilterDampsHighTones)
{
    Rig rig;
    rig.start_idle();
    play_square(rig, 0, 124, 64);  // 3.6 kHz
    rig.seconds(0.2);
    const double open = rms(rig.channel[0], 1000);
    rig.machine.write8(0xBFE201, 0x02);  // CIA A port A bit 1 is an output
    rig.machine.write8(0xBFE001, 0x00);  // LED on: filter in
    const size_t filtered = rig.channel[0].size();
    rig.seconds(0.2);
    EXPECT_LT(rms(rig.channel[0], filtered + 100), open * 0.8);
    rig.machine.write8(0xBFE001, 0x02);
    const size_t again = rig.channel[0].size();
    rig.seconds(0.2);
    EXPECT_NEAR(rms(rig.channel[0], again + 100), open, open * 0.02);
}

TEST(AmigaChips, InterruptLevelsFollowTheirPriorities)
{
    struct Case {
        uint16_t requests;
        int level;
    };
    for (Case c : {Case{0x0001, 1}, Case{0x0008, 2}, Case{0x0020, 3}, Case{0x0100, 4}, Case{0x0800, 5},
                   Case{0x2000, 6}, Case{0x0028, 3}, Case{0x2021, 6}, Case{0x0481, 4}}) {
        Rig rig;
        rig.start_idle();
        rig.machine.write16(0xDFF09C, uint16_t(0x8000 | c.requests));
        EXPECT_EQ(rig.machine.custom().interrupt_level(), 0) << "INTENA master off";
        rig.machine.write16(0xDFF09A, 0xFFFF);
        EXPECT_EQ(rig.machine.custom().interrupt_level(), c.level) << std::hex << c.requests;
    }
}

TEST(AmigaChips, HigherLevelIsServedFirst)
{
    Rig rig;
    // Each handler appends its level to a log at 0x300 (a0 walks it) and acknowledges.
    // level 3: move.b #3,(a0)+; move.w #$20,$dff09c; rte
    rig.words(0x2000, {0x10FC, 0x0003, 0x33FC, 0x0020, 0x00DF, 0xF09C, 0x4E73});
    // level 6: move.b #6,(a0)+; move.w #$2000,$dff09c; rte
    rig.words(0x2100, {0x10FC, 0x0006, 0x33FC, 0x2000, 0x00DF, 0xF09C, 0x4E73});
    rig.vector(27, 0x2000);
    rig.vector(30, 0x2100);
    // lea $300.w,a0; move.w #$2000,sr; bra.s *
    rig.start({0x41F8, 0x0300, 0x46FC, 0x2000, 0x60FE});
    rig.machine.write16(0xDFF09A, 0xE020);
    rig.machine.write16(0xDFF09C, 0xA020);
    rig.seconds(0.001);
    EXPECT_EQ(rig.machine.read8(0x300), 6);
    EXPECT_EQ(rig.machine.read8(0x301), 3);
}

TEST(AmigaChips, VerticalBlankAtFiftyHertz)
{
    Rig rig;
    install_counter(rig, 3, 0x0020);
    rig.start_idle();
    rig.machine.write16(0xDFF09A, 0xC020);
    rig.seconds(4.0);
    // PAL: 313 lines of 227 colour clocks, 49.92 frames a second.
    EXPECT_NEAR(double(rig.long_from(0x200)), 4.0 * kColourClock / (313 * 227), 1.0);
}

// PAL and NTSC machines: the vertical blank, a CIA timer, a Paula tone and
// what the machine trap reports, each against its own crystal.
TEST(AmigaMachine, PalAndNtscTimings)
{
    struct Case {
        bool ntsc;
        double cpu_clock, vblank_rate;
        uint16_t agnus_ntsc_bit;
    };
    for (Case c : {Case{false, 7093790, 50, 0}, Case{true, 7159090, 60, 0x1000}}) {
        Rig rig;
        rig.machine.set_ntsc(c.ntsc);
        EXPECT_EQ(rig.machine.cpu_clock(), uint32_t(c.cpu_clock));
        // Level 3 counts at 0x200, level 6 (CIA B timer A) at 0x204.
        install_counter(rig, 3, 0x0020);
        rig.words(0x2100, {0x4A39, 0x00BF, 0xDD00, 0x52B8, 0x0204, 0x33FC, 0x2000, 0x00DF, 0xF09C, 0x4E73});
        rig.vector(30, 0x2100);
        // The machine trap's answers to 0x208, 0x20C and 0x210, then idle.
        rig.start({0xA002, 0x21C0, 0x0208, 0x21C1, 0x020C, 0x21C2, 0x0210, 0x46FC, 0x2000, 0x60FE});
        rig.machine.write8(0xBFDD00, 0x81);
        rig.machine.write8(0xBFD400, uint8_t(14187));
        rig.machine.write8(0xBFD500, uint8_t(14187 >> 8));
        rig.machine.write8(0xBFDE00, 0x11);
        rig.machine.write16(0xDFF09A, 0xE020);
        play_square(rig, 0, 400, 64);
        rig.machine.run_for(uint64_t(2.0 * c.cpu_clock));
        const double lines = c.ntsc ? 262 : 313, line_cycles = c.ntsc ? 455 : 454;
        EXPECT_NEAR(double(rig.long_from(0x200)), 2.0 * c.cpu_clock / (lines * line_cycles), 1.0) << c.ntsc;
        EXPECT_NEAR(double(rig.long_from(0x200)), 2.0 * c.vblank_rate, 1.0) << c.ntsc;
        const double e_clock = c.cpu_clock / 10;
        EXPECT_NEAR(double(rig.long_from(0x204)), 2.0 * e_clock / 14188, 1.0) << c.ntsc;
        const double tone = c.cpu_clock / 2 / (400 * 8.0);
        EXPECT_NEAR(frequency(rig.channel[0], 1000), tone, tone / 500) << c.ntsc;
        EXPECT_EQ(rig.long_from(0x208), 512u * 1024);
        EXPECT_EQ(rig.long_from(0x20C), uint32_t(e_clock));
        EXPECT_EQ(rig.long_from(0x210), uint32_t(c.vblank_rate));
        EXPECT_EQ(rig.machine.read16(0xDFF004) & 0x1000, c.agnus_ntsc_bit);
        EXPECT_TRUE(rig.ends.empty()) << rig.ends[0];
    }
}

TEST(AmigaChips, BeamPositionAdvancesThroughTheFrame)
{
    Rig rig;
    rig.start_idle();
    uint32_t previous_line = 0;
    int wraps = 0;
    for (int i = 0; i < 400; i++) {
        rig.machine.run_for(454 * 2);
        const uint32_t line = uint32_t(rig.machine.read16(0xDFF004) & 1) << 8 | rig.machine.read16(0xDFF006) >> 8;
        EXPECT_LT(line, 313u);
        if (line < previous_line)
            wraps++;
        previous_line = line;
    }
    EXPECT_EQ(wraps, 2);
}

TEST(AmigaCia, TimersUnderflowAtTheirRates)
{
    struct Case {
        uint32_t icr_base;  // CIA register 0 (ICR is register 13)
        int level;
        uint16_t intreq;
        uint32_t timer_low;  // TxLO; TxHI follows one register up
        uint32_t control;
        uint16_t latch;
    };
    for (Case c : {Case{0xBFD000, 6, 0x2000, 0xBFD400, 0xBFDE00, 14187},  // CIA B timer A, 50 Hz
                   Case{0xBFE001, 2, 0x0008, 0xBFE601, 0xBFEF01, 7093},   // CIA A timer B, 100 Hz
                   Case{0xBFD000, 6, 0x2000, 0xBFD600, 0xBFDF00, 2000}}) {
        Rig rig;
        // tst.b ICR (clears it); addq.l #1,$200.w; move.w #bits,$dff09c; rte
        const uint32_t icr = c.icr_base + 0xD00;
        rig.words(0x2000, {0x4A39, uint16_t(icr >> 16), uint16_t(icr), 0x52B8, 0x0200, 0x33FC, c.intreq, 0x00DF,
                           0xF09C, 0x4E73});
        rig.vector(24 + c.level, 0x2000);
        rig.start_idle();
        const bool timer_b = (c.timer_low & 0xF00) == 0x600;
        rig.machine.write8(icr, uint8_t(0x80 | (timer_b ? 2 : 1)));
        rig.machine.write8(c.timer_low, uint8_t(c.latch));
        rig.machine.write8(c.timer_low + 0x100, uint8_t(c.latch >> 8));
        rig.machine.write8(c.control, 0x11);  // load and start, continuous
        rig.machine.write16(0xDFF09A, uint16_t(0xC000 | c.intreq));
        rig.seconds(2.0);
        const double expected = 2.0 * amiga::Paula::kCpuClock / 10.0 / (c.latch + 1);
        EXPECT_NEAR(double(rig.long_from(0x200)), expected, 1.0 + expected / 1000) << c.latch;
    }
}

TEST(AmigaCia, OneShotTimerStopsAfterOneUnderflow)
{
    Rig rig;
    rig.start_idle();
    amiga::Cia& cia = rig.machine.cia_b();
    rig.machine.write8(0xBFDE00, 0x08);  // one-shot
    rig.machine.write8(0xBFD400, 100);
    rig.machine.write8(0xBFD500, 0);  // starts it
    EXPECT_EQ(cia.read(0xE) & 1, 1);
    rig.seconds(0.01);
    EXPECT_EQ(cia.read(0xE) & 1, 0);
    EXPECT_EQ(cia.read(0xD), 0x01);
    EXPECT_EQ(cia.read(0xD), 0x00) << "reading ICR clears it";
}

TEST(AmigaCia, TodCountsVerticalBlanksAndRaisesTheAlarm)
{
    Rig rig;
    rig.start_idle();
    rig.machine.write8(0xBFEF01, 0x80);  // writes go to the alarm
    rig.machine.write8(0xBFEA01, 0);
    rig.machine.write8(0xBFE901, 0);
    rig.machine.write8(0xBFE801, 25);
    rig.machine.write8(0xBFEF01, 0x00);
    rig.seconds(1.0);
    amiga::Cia& cia = rig.machine.cia_a();
    EXPECT_EQ(cia.read(0xA), 0);
    EXPECT_EQ(cia.read(0x9), 0);
    EXPECT_NEAR(cia.read(0x8), 50, 1);
    EXPECT_EQ(cia.read(0xD) & 0x04, 0x04);
}

TEST(AmigaMachine, FaultsEndTheSong)
{
    struct Case {
        std::vector<uint16_t> program;
        const char* end;
    };
    for (const Case& c : {Case{{0x2039, 0x00F0, 0x0000, 0x60FE}, "the amiga player did something terribly stupid:1"},
                          Case{{0x33FC, 0x0001, 0x00C0, 0x0000, 0x60FE},
                               "the amiga player did something terribly stupid:1"},
                          Case{{0x4AFC}, "illegal instruction:1"},
                          Case{{0xA123}, "illegal instruction:1"},
                          Case{{0x3038, 0x0001, 0x60FE}, "address error:1"},
                          Case{{0x4E72, 0x2700}, "no sound and no score message for a long time:1"}}) {
        Rig rig;
        for (size_t i = 0; i < c.program.size(); i++)
            rig.machine.write16(0x1000 + 2 * uint32_t(i), c.program[i]);
        rig.machine.set_stack_and_pc(0x800, 0x1000);
        rig.machine.reset();
        rig.seconds(31.0);
        ASSERT_EQ(rig.ends.size(), 1u) << c.end;
        EXPECT_EQ(rig.ends[0], c.end);
    }
}

TEST(AmigaMachine, TrapFiveReportsBeforeTheVectorRuns)
{
    Rig rig;
    rig.words(0x2000, {0x52B8, 0x0200, 0x4E73});  // addq.l #1,$200.w; rte
    rig.vector(37, 0x2000);
    rig.start({0x4E45, 0x4E45, 0x4E45, 0x60FE});
    rig.seconds(0.01);
    EXPECT_EQ(rig.messages, 3);
    EXPECT_EQ(rig.long_from(0x200), 3u);
}

TEST(AmigaMachine, MemoryMapBounds)
{
    Rig rig;
    EXPECT_EQ(rig.machine.chip_size(), 512u * 1024);
    EXPECT_TRUE(rig.machine.valid_address(0, 512 * 1024));
    EXPECT_FALSE(rig.machine.valid_address(0, 512 * 1024 + 1));
    EXPECT_FALSE(rig.machine.valid_address(0xFFFFFFF0, 0x20));
    rig.machine.build_memory(3 * 512 * 1024 - 5);
    EXPECT_EQ(rig.machine.chip_size(), 3u * 512 * 1024);
    rig.machine.build_memory(64u << 20);
    EXPECT_EQ(rig.machine.chip_size(), 2u << 20);
}

TEST(AmigaConfig, ChipMemoryAndNtscFromUaerc)
{
    struct Case {
        const char* text;
        uint32_t bytes;
        bool ntsc = false;
    };
    const std::string path = "uaerc_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    for (Case c : {Case{"chipmem_size=1\n", 512 * 1024}, Case{"# c\n chipmem_size = 3 \n", 3 * 512 * 1024},
                   Case{"chipmem_size=9\n", 4 * 512 * 1024}, Case{"other=1\n", 4 * 512 * 1024},
                   Case{"chipmem_size=0\nchipmem_size=2\n", 2 * 512 * 1024},
                   Case{"ntsc=true\n", 4 * 512 * 1024, true}, Case{" ntsc = yes\n", 4 * 512 * 1024, true},
                   Case{"ntsc=1\nntsc=false\n", 4 * 512 * 1024, false},
                   Case{"ntsc=true\nntsc=maybe\n", 4 * 512 * 1024, true}}) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        amiga::MachineConfig config;
        ASSERT_TRUE(amiga::read_uaerc(path.c_str(), &config));
        EXPECT_EQ(config.chip_bytes, c.bytes) << c.text;
        EXPECT_EQ(config.ntsc, c.ntsc) << c.text;
    }
    std::remove(path.c_str());
    amiga::MachineConfig config;
    EXPECT_FALSE(amiga::read_uaerc("no/such/uaerc", &config));
}

}  // namespace
