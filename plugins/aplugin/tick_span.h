// How many emulator samples lie between two ticks of an AdPlug player.
#pragma once

#include <cstdint>

namespace aplugin {

// The OPL2 emulator's own rate: mono samples per second.
constexpr int kEmulatorRate = 44100;

// Samples between two ticks of a player that asks for refresh_hz ticks a
// second, fractions included. A player ticks at most as fast as the PC's
// timer chip (1193182 Hz) and at least once a minute; one that asks for no
// ticks at all (0, negative, not a number) ticks once a second.
double tick_span(float refresh_hz);

// Whole samples from one tick to the next. The fractions of a sample are
// carried to the following ticks, so the ticks keep the player's rate.
class TickClock {
public:
    void reset() { carried_ = 0.0; }
    // Samples to the next tick; 0 when it falls within the current sample.
    int64_t next(float refresh_hz);

private:
    double carried_ = 0.0;
};

}  // namespace aplugin
