// The machine's configuration file ("uaerc"): key=value lines, '#' comments.
// Only chipmem_size (units of 512 KiB) is read; other keys are ignored.
#pragma once

#include <cstdint>

namespace amiga {

struct MachineConfig {
    uint32_t chip_bytes = 4 * 512 * 1024;
};

// False when the file cannot be read.
bool read_uaerc(const char* path, MachineConfig* config);

}  // namespace amiga
