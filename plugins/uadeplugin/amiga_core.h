// The boundary between the Amiga plug-in's bridge and the emulator core.
//
// The core (a 68000 machine with the Amiga's memory, custom chips, CIAs and
// Paula) implements the amiga_core functions; the bridge implements the
// uade_* callbacks the core makes on the emulator thread. Emulated memory is
// big-endian; addresses are emulated addresses.
#pragma once

#include <cstdint>

namespace amiga_core {

// Whether a real core is built in; without one the plug-in stays out of the
// registry.
bool available();

// Reads the core's configuration file ("uaerc"); false when it cannot.
bool load_config(const char* path);
// One-time start: memory, custom chips and CPU, from the configuration.
void start();

// Per song after the first: build the emulated memory and the CPU's
// instruction table again, and release them at the song's end. Releasing
// twice releases nothing.
void memory_init();
void memory_cleanup();
void cpu_table_init();
void cpu_table_free();

// Whether [address, address + size) is emulated memory that may be read and
// written, and where it lies in host memory (only after that check).
bool valid_address(uint32_t address, uint32_t size);
uint8_t* real_address(uint32_t address);

// CPU registers set before a reset.
void set_stack_and_pc(uint32_t stack, uint32_t pc);
// CPU reset (supervisor mode, interrupt mask 7, stack and pc kept) and
// custom-chip reset.
void reset();
// Runs the CPU until uade_reboot_requested() turns true (tested after every
// instruction).
void run();
// Hands control to the core's debugger, when it has one.
void activate_debugger();

}  // namespace amiga_core

// Called by the core on the emulator thread.
// The score's TRAP #5: it has left a message in emulated memory.
void uade_get_amiga_message();
// The Amiga side ended the song (kill 0: the player's own end; 1: a fault).
void uade_song_end(const char* reason, int kill);
// One output frame at 44100 Hz: the contribution of each Paula channel
// (sample times volume, filtered and resampled by the core).
void uade_sound_frame(const int32_t channels[4]);
// Whether the CPU run must return.
bool uade_reboot_requested();
// The speed-hack flag: the core may run the CPU faster than real time.
bool uade_time_critical_requested();
