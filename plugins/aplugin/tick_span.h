// How many emulator samples lie between two ticks of an AdPlug player.
#pragma once

namespace aplugin {

// The OPL2 emulator's own rate: mono samples per second.
constexpr int kEmulatorRate = 44100;

// Samples between two ticks of a player that asks for refresh_hz ticks a
// second, truncated, and at least 1 so that rendering always moves on. A
// player that asks for no ticks at all (0, negative, not a number) ticks
// once a second; the span never exceeds a minute.
int tick_span(float refresh_hz);

}  // namespace aplugin
