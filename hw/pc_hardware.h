// Test hooks of the PC back-end: what the console would have written to its
// registers and files is recorded here instead. PC builds only.
#pragma once

#include <cstdint>
#include <vector>

namespace pc_hardware {

// One register write of the clock change, in the order it happened.
struct RegisterWrite {
    enum Block { kCpm, kEmc } block;
    uint32_t offset; // byte offset in the block
    uint32_t value;  // 16-bit registers hold the value in the low half
};

// Every register write since start-up (or since clear_register_writes).
const std::vector<RegisterWrite>& register_writes();
void clear_register_writes();
// Current contents of a 32-bit register of the clock and power manager
// (128-byte block) and of a 16-bit register of the memory controller
// (144-byte block); 0 until written. Offsets are byte offsets.
uint32_t cpm_register(uint32_t offset);
uint16_t emc_register(uint32_t offset);

// The GPIO port D pin word that the power and hold polls read. Active low:
// all ones (the default) means nothing pressed.
void set_gpio_pins(uint32_t pins);

// Backlight levels written so far, oldest first.
const std::vector<int>& backlight_changes();
void clear_backlight_changes();

// The battery file is the one named by the environment variable
// VELMORA_BATTERY_FILE, read at every read_battery_level call.
constexpr const char* kBatteryFileVariable = "VELMORA_BATTERY_FILE";

} // namespace pc_hardware
