/*
 * Turns the back-end's raw pin word into key events, and computes clock register values and
 * battery levels without touching hardware. Each poll remembers its own previous pins, so polling
 * the power button never consumes a change of the hold switch, or the reverse.
 */
#include "hw/hardware.h"
#include "hw/hardware_internal.h"

int cpu_clock = -1;

namespace {

constexpr uint32_t kKeyPinMask = 0x284EC067;
constexpr uint32_t kPowerBit = 0x20000000;
constexpr uint32_t kHoldBit = 0x00400000;

uint32_t power_state = 0;
uint32_t hold_state = 0;

// Pressed keys as set bits: the pins are active low.
uint32_t pressed_keys()
{
    return ~hw_detail::read_gpio_pins() & kKeyPinMask;
}

} // namespace

bool poll_power_button()
{
    const uint32_t keys = pressed_keys();
    // True only on the change from released to pressed; a held button gives false until it has
    // been seen released.
    const bool pressed = (keys & kPowerBit) && !(power_state & kPowerBit);
    power_state = keys;
    return pressed;
}

bool poll_hold_switch()
{
    const uint32_t keys = pressed_keys();
    // The saved state starts at 0, so a switch already on at the first poll counts as a change.
    const bool changed = (keys & kHoldBit) != (hold_state & kHoldBit);
    hold_state = keys;
    return changed;
}

namespace hw_detail {

ClockRegisterValues clock_register_values(uint32_t hz)
{
    ClockRegisterValues v;
    // Integer division throughout: 336 MHz gives 168000000 / 48000000 - 1 = 2. The 200 MHz minimum
    // gives 1, so the subtraction cannot wrap for accepted clocks.
    v.uhccdr = hz / 2 / 48000000 - 1;
    v.cpccr = 0x40022220;
    v.cppcr = ((hz * 2 / 12000000 - 2) << 23) | 0x120;
    // A 15.625 us refresh period in CPU-clock periods, divided by 64.
    const uint32_t period_ns = 1000000000u / hz;
    // At 336 MHz the period truncates to 2 ns, so 15625 / 2 / 64 + 1 = 123. Above 1 GHz the period
    // is 0, and the test avoids dividing by it.
    uint32_t refresh = period_ns ? 15625 / period_ns / 64 + 1 : 255;
    if (refresh > 255)
        refresh = 255;
    v.refresh = static_cast<uint16_t>(refresh);
    return v;
}

int battery_level_from_millivolts(int mv)
{
    struct Step {
        int above_3000;
        int level;
    };
    static const Step kSteps[] = {
        {1017, 37}, {975, 33}, {884, 32}, {816, 31}, {797, 30}, {638, 29}, {616, 28}, {589, 27},
        {546, 26},  {409, 25}, {350, 23}, {306, 22}, {274, 21}, {235, 20}, {197, 19}, {149, 18},
    };
    const int a = mv - 3000;
    // Thresholds must stay in descending order because the first match wins: 3640 mV is 640 above
    // 3000, passes 638 and gives level 29.
    for (const Step& s : kSteps)
        if (a >= s.above_3000)
            return s.level;
    return 17;
}

int read_millivolts(FILE* file)
{
    int mv = 0;
    if (!file)
        return mv;
    rewind(file);
    char line[5];
    if (fgets(line, sizeof line, file) && sscanf(line, "%d", &mv) != 1)
        mv = 0;
    return mv;
}

} // namespace hw_detail
