#include "hw/hardware.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "hw/busy.h"
#include "hw/pc_hardware.h"

namespace {

constexpr uint32_t kUhccdr = 0x6C, kCpccr = 0x00, kCppcr = 0x10, kRtcor = 0x8C, kRtcnt = 0x88;
constexpr uint32_t kPowerPin = 0x20000000;
constexpr uint32_t kHoldPin = 0x00400000;
// The pins read 0 while active, so all ones means nothing is pressed or held.
constexpr uint32_t kReleased = 0xFFFFFFFF;

} // namespace

TEST(ClockRegisters, ValuesBitForBit)
{
    struct Case {
        int mhz;
        uint32_t uhccdr, cppcr;
        uint16_t refresh;
    };
    // The clock moves in steps of 6 MHz and is rounded down, so 430 gives 71 * 6 = 426.
    const Case cases[] = {
        {200, 1, 0x0F800120, 49},  {228, 1, 0x12000120, 62},  {300, 2, 0x18000120, 82},
        {336, 2, 0x1B000120, 123}, {430, 3, 0x22800120, 123}, // multiplier 71: 426 MHz
    };
    for (const Case& c : cases) {
        pc_hardware::clear_register_writes();
        set_cpu_clock(c.mhz);
        using W = pc_hardware::RegisterWrite;
        const auto& writes = pc_hardware::register_writes();
        // Exactly five writes are needed before the loop may index them; a missing one ends the
        // test here.
        ASSERT_EQ(writes.size(), 5u) << c.mhz;
        // Order matters to the hardware: divider, control, PLL, then refresh.
        const uint32_t offsets[] = {kUhccdr, kCpccr, kCppcr, kRtcor, kRtcnt};
        const W::Block blocks[] = {W::kCpm, W::kCpm, W::kCpm, W::kEmc, W::kEmc};
        // The control value is the same for every clock, and the refresh value goes to both the
        // limit and the counter.
        const uint32_t values[] = {c.uhccdr, 0x40022220, c.cppcr, c.refresh, c.refresh};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(writes[i].block, blocks[i]) << c.mhz << " write " << i;
            EXPECT_EQ(writes[i].offset, offsets[i]) << c.mhz << " write " << i;
            EXPECT_EQ(writes[i].value, values[i]) << c.mhz << " write " << i;
        }
        EXPECT_EQ(pc_hardware::cpm_register(kCppcr), c.cppcr);
        EXPECT_EQ(pc_hardware::emc_register(kRtcnt), c.refresh);
    }
}

TEST(ClockRegisters, OutOfRangeIsIgnoredAndTheCallerKeepsTheClock)
{
    cpu_clock = 250;
    // 199 and 431 lie just outside the accepted range of 200 to 430.
    for (int mhz : {-1, 0, 199, 431, 1000000}) {
        pc_hardware::clear_register_writes();
        set_cpu_clock(mhz);
        EXPECT_TRUE(pc_hardware::register_writes().empty()) << mhz;
    }
    set_cpu_clock(430);
    // Code that changes the clock must therefore update cpu_clock itself.
    EXPECT_EQ(cpu_clock, 250); // set_cpu_clock never writes it
    // Direct register writes survive a clock no CPU period fits (no division by zero).
    pc_hardware::clear_register_writes();
    write_clock_registers(2000000000u);
    // The refresh value stops at 255.
    EXPECT_EQ(pc_hardware::emc_register(kRtcor), 255);
}

TEST(Gpio, PowerButtonReportsEachPressOnce)
{
    pc_hardware::set_gpio_pins(kReleased);
    // The function remembers the last state it saw, so one poll with the pins released makes the
    // first press below a change.
    poll_power_button();
    // Only the change to pressed counts: holding the button, moving the hold switch meanwhile and
    // letting go all give false.
    const bool expected[] = {true, false, false, false, true};
    const uint32_t pins[] = {~kPowerPin, ~kPowerPin, ~(kPowerPin | kHoldPin), kReleased,
                             ~kPowerPin};
    for (int i = 0; i < 5; ++i) {
        pc_hardware::set_gpio_pins(pins[i]);
        EXPECT_EQ(poll_power_button(), expected[i]) << i;
    }
    pc_hardware::set_gpio_pins(kReleased);
    poll_power_button();
}

TEST(Gpio, HoldSwitchReportsBothDirections)
{
    pc_hardware::set_gpio_pins(kReleased);
    poll_hold_switch();
    const uint32_t pins[] = {~kHoldPin, ~kHoldPin, ~(kHoldPin | kPowerPin),
                             kReleased, kReleased, ~kHoldPin};
    // Unlike the button, both changes are reported, so true means that the switch moved and not
    // that it is on. The third poll changes only the power pin and gives false.
    const bool expected[] = {true, false, false, true, false, true};
    for (int i = 0; i < 6; ++i) {
        pc_hardware::set_gpio_pins(pins[i]);
        EXPECT_EQ(poll_hold_switch(), expected[i]) << i;
    }
    pc_hardware::set_gpio_pins(kReleased);
    poll_hold_switch();
}

TEST(Battery, MillivoltTable)
{
    unsetenv(pc_hardware::kBatteryFileVariable);
    // With no battery file named the lowest level is reported, the same as for a file that is
    // absent, empty or not a number.
    EXPECT_EQ(read_battery_level(), 17);
    const std::string path = "battery.txt";
    setenv(pc_hardware::kBatteryFileVariable, path.c_str(), 1);
    struct Case {
        const char* text;
        int level;
    };
    // Most values sit on the edge of a step: 4017 gives 37 and 4016 gives 33.
    const Case cases[] = {
        {"4017\n", 37}, {"4016\n", 33}, {"3975", 33}, {"3884", 32},  {"3816", 31},
        {"3797", 30},   {"3638", 29},   {"3616", 28}, {"3589", 27},  {"3546", 26},
        {"3409", 25},   {"3408", 23},   {"3350", 23}, {"3306", 22},  {"3274", 21},
        {"3235", 20},   {"3197", 19},   {"3149", 18}, {"3148", 17},  {"0", 17},
        {"", 17},       {"junk", 17},   {"-500", 17}, {"40170", 37}, // only 4 characters are read
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before it is read. Opening it also empties the file of the previous case.
        std::ofstream(path) << c.text;
        EXPECT_EQ(read_battery_level(), c.level) << '"' << c.text << '"';
    }
    setenv(pc_hardware::kBatteryFileVariable, "no-such-battery", 1);
    EXPECT_EQ(read_battery_level(), 17);
    unsetenv(pc_hardware::kBatteryFileVariable);
}

TEST(Backlight, RecordsLevelsFromTheLowByte)
{
    pc_hardware::clear_backlight_changes();
    // 0x100 has a zero low byte and counts as off, while 0x1FF counts as on; on is recorded as 80
    // whatever the value.
    for (int on : {1, 0, 0x100, 0x1FF, 255})
        set_backlight(on);
    EXPECT_EQ(pc_hardware::backlight_changes(), (std::vector<int>{80, 0, 0, 80, 80}));
}

// A PC's device takes as many chunks as play in 100 ms, one or two.
TEST(AudioDevice, TakesTheChunksOfAHundredMilliseconds)
{
    const std::pair<int, int> cases[] = {
        {44100 * 4, 2}, {48000 * 4, 2}, {96000 * 4, 2}, {32000 * 4, 1},
        {22050 * 4, 1}, {44100 * 2, 1}, {8000 * 2, 1},  {0, 1},
    };
    for (const auto& [bytes_per_second, chunks] : cases)
        EXPECT_EQ(audio_device_chunks(bytes_per_second), chunks) << bytes_per_second;
}

// The PC's own mixer: full scale at 100, a quarter decibel per level below,
// silence at 0; every level changes the gain.
TEST(Mixer, EveryPcLevelHasItsGain)
{
    const int fd = mixer_open();
    ASSERT_GE(fd, 0);
    const struct {
        int level, gain;
    } cases[] = {{100, 65536}, {120, 65536}, {80, 36854}, {20, 6554}, {1, 3793}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) {
        mixer_set_volume(fd, c.level);
        EXPECT_EQ(mixer_gain(), c.gain) << c.level;
    }
    int previous = 0;
    for (int level = 1; level <= 100; ++level) {
        mixer_set_volume(fd, level);
        EXPECT_GT(mixer_gain(), previous) << level;
        previous = mixer_gain();
    }
    mixer_set_volume(-1, 0);
    EXPECT_EQ(mixer_gain(), kUnityMixerGain);
}

namespace {
// Kept outside the test because the handler is a plain function and cannot carry state of its own.
std::vector<int> busy_calls;
void record_busy(int busy)
{
    busy_calls.push_back(busy);
}
} // namespace

TEST(Busy, CallsTheInstalledHandler)
{
    set_busy(1); // no handler yet
    EXPECT_EQ(busy_flag(), 1);
    set_busy_handler(record_busy);
    // The handler receives 1 for any nonzero value, so 5 is recorded as 1.
    set_busy(5);
    set_busy(0);
    set_busy_handler(nullptr);
    // With the handler removed the call must not be recorded, which leaves two entries.
    set_busy(1);
    EXPECT_EQ(busy_calls, (std::vector<int>{1, 0}));
    set_busy(0);
}
