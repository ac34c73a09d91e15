// The machine's configuration file ("uaerc"): key=value lines, '#' comments.
// Read: chipmem_size (units of 512 KiB) and ntsc (true/yes/1 or
// false/no/0); other keys are ignored.
#pragma once

#include <cstdint>

namespace amiga {

struct MachineConfig {
    uint32_t chip_bytes = 4 * 512 * 1024;
    bool ntsc = false;
};

// False when the file cannot be read.
bool read_uaerc(const char* path, MachineConfig* config);

}  // namespace amiga
