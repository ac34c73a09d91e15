// The noise generator's 17-bit shift register (bit 0 is heard; the new bit 16
// is bit 0 xor bit 3), over its whole period of 131071 clocks from the
// register holding 1, as the runs of its output: one entry per noise event,
// which comes at each change of the output and after every 14 clocks of a
// longer run. Stepping through the entries in turn gives the register's
// output without shifting it.
#pragma once

#include <cstdint>

namespace ym2149 {

constexpr uint32_t kNoiseEvents = 65540;  // 65536 runs, four of them longer than 14 clocks
constexpr uint8_t kNoiseClocks = 0x0F;    // clocks (1..14) from this event to the next
constexpr uint8_t kNoiseOutput = 0x10;    // the output from this event to the next

// kNoiseEvents entries, built once at first use (any thread may call it).
const uint8_t* noise_runs();

}  // namespace ym2149
