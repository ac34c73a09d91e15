// What the two back-ends share: register values, the battery table and the
// GPIO edge logic. Not for use outside hw/.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hw_detail {

// Values of one clock change, in the order they are written.
struct ClockRegisterValues {
    uint32_t uhccdr;  // CPM + 0x6C
    uint32_t cpccr;   // CPM + 0x00
    uint32_t cppcr;   // CPM + 0x10
    uint16_t refresh; // EMC + 0x8C (RTCOR), then EMC + 0x88 (RTCNT)
};

constexpr uint32_t kCpmUhccdr = 0x6C;
constexpr uint32_t kCpmCpccr = 0x00;
constexpr uint32_t kCpmCppcr = 0x10;
constexpr uint32_t kEmcRtcor = 0x8C;
constexpr uint32_t kEmcRtcnt = 0x88;
constexpr uint32_t kCpmBlockSize = 128;
constexpr uint32_t kEmcBlockSize = 144;
constexpr int kMinClockMhz = 200;
constexpr int kMaxClockMhz = 430;

ClockRegisterValues clock_register_values(uint32_t hz);

// Level 17..37 for a reading in millivolts.
int battery_level_from_millivolts(int mv);
// Rewinds `file` and parses its first line (at most 4 characters) as
// millivolts; 0 when file is NULL or holds no number.
int read_millivolts(FILE* file);

// The back-end's GPIO port D pin word (active low; all ones when unknown).
uint32_t read_gpio_pins();

} // namespace hw_detail
