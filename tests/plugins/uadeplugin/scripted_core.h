// A stand-in for the Amiga emulator core: chip memory of a set size and a
// script, run on the emulator thread, that plays the score's part (writes
// message words, raises TRAP #5, emits sound frames, faults).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace scripted_core {

// Chip memory from address 0; the default is 2 MiB.
void set_memory_size(uint32_t bytes);
// The step run again and again while the song runs; the default does nothing.
void set_script(std::function<void()> step);
std::vector<uint8_t>& memory();

// What the bridge asked of the core.
struct Calls {
    int starts = 0, config_loads = 0, memory_inits = 0, memory_cleanups = 0, table_inits = 0,
        table_frees = 0, resets = 0;
    uint32_t stack = 0, pc = 0;
};
Calls& calls();

// Script helpers: a long of emulated memory, and one message from the score.
uint32_t get_long(uint32_t address);
void put_long(uint32_t address, uint32_t value);
void send_message(uint32_t message, std::initializer_list<uint32_t> arguments = {});
// Emits frames of a constant level on all four channels.
void emit_frames(int count, int32_t level);

}  // namespace scripted_core
