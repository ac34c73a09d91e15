// PC back-end: registers and files of the console live in memory, so the
// clock, backlight and key logic can be tested without the device.
#include "hw/pc_hardware.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "hw/hardware.h"
#include "hw/hardware_internal.h"

namespace {

using hw_detail::kCpmBlockSize;
using hw_detail::kEmcBlockSize;

uint32_t cpm_block[kCpmBlockSize / 4];
uint16_t emc_block[kEmcBlockSize / 2];
std::vector<pc_hardware::RegisterWrite> writes;
std::vector<int> backlight_levels;
uint32_t gpio_pins = 0xFFFFFFFF;
constexpr int kBacklightLevel = 80;
constexpr int kPcMixer = 0;
constexpr int kFullMixerLevel = 100;
constexpr double kLevelsPerTwentyDecibels = 80.0; // a quarter decibel per level
constexpr int kDeviceBufferMs = 100;
constexpr int kDeviceChunkBytes = 8192;
std::atomic<int> pc_mixer_gain{kUnityMixerGain};

// Updates the register and the log together so they agree. The offset is not checked here and must
// lie inside the block.
void write_cpm(uint32_t offset, uint32_t value)
{
    cpm_block[offset / 4] = value;
    writes.push_back({pc_hardware::RegisterWrite::kCpm, offset, value});
}

void write_emc(uint32_t offset, uint16_t value)
{
    emc_block[offset / 2] = value;
    writes.push_back({pc_hardware::RegisterWrite::kEmc, offset, value});
}

} // namespace

namespace pc_hardware {

// Returns the live log, not a copy: later writes appear in it and clear_register_writes empties
// it.
const std::vector<RegisterWrite>& register_writes()
{
    return writes;
}

void clear_register_writes()
{
    writes.clear();
}

uint32_t cpm_register(uint32_t offset)
{
    // Outside the block the answer is 0; an offset inside a register is rounded down to that
    // register.
    return offset < kCpmBlockSize ? cpm_block[offset / 4] : 0;
}

uint16_t emc_register(uint32_t offset)
{
    return offset < kEmcBlockSize ? emc_block[offset / 2] : 0;
}

// Takes effect at the next poll: 0xDFFFFFFF clears the power bit, so poll_power_button returns
// true once.
void set_gpio_pins(uint32_t pins)
{
    gpio_pins = pins;
}

const std::vector<int>& backlight_changes()
{
    return backlight_levels;
}

void clear_backlight_changes()
{
    backlight_levels.clear();
}

} // namespace pc_hardware

uint32_t hw_detail::read_gpio_pins()
{
    return gpio_pins;
}

void init_hardware() {}

int read_battery_level()
{
    int mv = 0;
    // An unset or empty variable, or a file that cannot be opened, leaves mv at 0 and so gives
    // level 17.
    const char* path = getenv(pc_hardware::kBatteryFileVariable);
    if (path && *path) {
        if (FILE* file = fopen(path, "rb")) {
            mv = hw_detail::read_millivolts(file);
            fclose(file);
        }
    }
    return hw_detail::battery_level_from_millivolts(mv);
}

void set_backlight(int on)
{
    // Every call is recorded, even one that repeats the previous level.
    backlight_levels.push_back((on & 0xFF) ? kBacklightLevel : 0);
}

void set_cpu_clock(int mhz)
{
    // Applies the console's limits, so a rejected clock leaves the registers and the log
    // unchanged.
    if (mhz < hw_detail::kMinClockMhz || mhz > hw_detail::kMaxClockMhz)
        return;
    write_clock_registers(static_cast<uint32_t>(mhz) * 1000000u);
}

void write_clock_registers(uint32_t hz)
{
    // Follows the console's write order, so the log can be compared with it; one call adds five
    // entries.
    const hw_detail::ClockRegisterValues v = hw_detail::clock_register_values(hz);
    write_cpm(hw_detail::kCpmUhccdr, v.uhccdr);
    write_cpm(hw_detail::kCpmCpccr, v.cpccr);
    write_cpm(hw_detail::kCpmCppcr, v.cppcr);
    write_emc(hw_detail::kEmcRtcor, v.refresh);
    write_emc(hw_detail::kEmcRtcnt, v.refresh);
}

int mixer_open()
{
    return kPcMixer;
}

void mixer_set_volume(int fd, int level)
{
    if (fd < 0)
        return;
    level = std::clamp(level, 0, kFullMixerLevel);
    const double gain = std::pow(10.0, (level - kFullMixerLevel) / kLevelsPerTwentyDecibels);
    pc_mixer_gain = level == 0 ? 0 : static_cast<int>(std::lround(kUnityMixerGain * gain));
}

int mixer_gain()
{
    return pc_mixer_gain;
}

int audio_device_chunks(int bytes_per_second)
{
    const int64_t in_buffer = int64_t{bytes_per_second} * kDeviceBufferMs / 1000;
    return static_cast<int>(std::clamp<int64_t>(in_buffer / kDeviceChunkBytes, 1, 2));
}
