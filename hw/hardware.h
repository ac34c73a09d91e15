// The console's hardware helpers: CPU clock, battery, backlight, power button,
// hold switch and the OSS mixer. Every function runs on the main thread.
// The back-end is chosen at build time (VELMORA_PLATFORM): the console drives
// the JZ4740 registers and /proc/jz files; the PC keeps everything in memory.
#pragma once

#include <cstdint>

// MHz last requested, -1 until clock scaling first sets it. Written by the
// callers of set_cpu_clock (set_cpu_clock itself leaves it alone).
extern int cpu_clock;

// Opens the battery file, reads the backlight level, maps the GPIO block.
void init_hardware();

// True once for each press of the power button (on the edge).
bool poll_power_button();
// True whenever the hold switch changed since the previous call (both ways).
bool poll_hold_switch();

// Battery level 17..37 from the millivolts in the battery file; 17 without one.
int read_battery_level();

// Backlight on (to the level read at start-up, 80 by default) or off (0).
// Only the low 8 bits of `on` are tested.
void set_backlight(int on);

// Programs the CPU clock; ignored unless 200 <= mhz <= 430.
void set_cpu_clock(int mhz);
// The register writes of set_cpu_clock for `hz`, on already mapped blocks.
void write_clock_registers(uint32_t hz);

// Opens the OSS mixer; -1 when there is none. A PC has a mixer of its own
// that the engine applies in software (see mixer_gain).
int mixer_open();
// Sets the master volume of both sides to `level` (0..100); no-op for fd < 0.
void mixer_set_volume(int fd, int level);

// What the engine multiplies every sample by for the mixer, in 1/65536:
// 65536 on the console (its mixer is the hardware's). On a PC level 100 is
// full scale, each level below it a quarter decibel less, level 0 silence.
// Any thread may call it.
constexpr int kUnityMixerGain = 65536;
int mixer_gain();

// How many of the engine's 8192-byte chunks the audio device takes per
// callback at bytes_per_second: 1 on the console (its OSS fragments); on a
// PC, where each wakeup of the audio thread costs more than decoding a
// chunk, as many as play in 100 ms, 1 or 2 (2 for 44.1 kHz stereo).
// Any thread may call it.
int audio_device_chunks(int bytes_per_second);
