// Cheap checks of a VGM image before game-music-emu sees it, for the damage
// the library does not catch itself and crashes or hangs on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gmeplugin {

// True when the VGM image passes: a known version; the chip clocks the
// library uses at 0 or inside the chips' real ranges; the data and loop
// offsets inside the image; YM2612 writes only with a YM2612 clock; a
// loop whose commands advance time; PCM seeks and DAC reads inside the last
// PCM data block. Logs why it fails.
bool vgm_is_sound(const uint8_t* data, size_t size);

// The same for a .vgm or gzip-compressed .vgz file; false when it cannot be
// read or inflates beyond kMaxVgmBytes.
bool vgm_file_is_sound(const char* path);

constexpr size_t kMaxVgmBytes = 64u << 20;

}  // namespace gmeplugin
