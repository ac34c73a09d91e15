// A song in a machine's memory as the Amiga plug-in's bridge lays it out:
// the score at 0x1000, the player's file at 0x9000 and the room it is
// relocated to, then the module; the score's words set, the machine reset.
// For benchmarks, tests and fuzzing, which run the machine without the bridge.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "emu/amiga/machine.h"

namespace amiga {

inline void put_long(Machine& machine, uint32_t address, uint32_t value)
{
    uint8_t* p = machine.real_address(address);
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(value >> (24 - 8 * i));
}

// Builds 2 MiB of chip memory; returns the module's address.
inline uint32_t lay_out_song(Machine& machine, const std::vector<uint8_t>& score, const std::vector<uint8_t>& player,
                             const std::vector<uint8_t>& module)
{
    machine.build_memory(2 << 20);
    const uint32_t relocation = ((0x9000 + uint32_t(player.size())) & 0x7FFFF000) + 0x4000;
    const uint32_t module_address = ((relocation + 4 * uint32_t(player.size())) & 0x7FFFF000) + 0x2000;
    std::memcpy(machine.real_address(0x1000), score.data(), score.size());
    std::memcpy(machine.real_address(0x9000), player.data(), player.size());
    if (!module.empty())
        std::memcpy(machine.real_address(module_address), module.data(), module.size());
    put_long(machine, 0x100, module_address);
    put_long(machine, 0x104, uint32_t(module.size()));
    put_long(machine, 0x108, 0x9000);
    put_long(machine, 0x10C, relocation);
    put_long(machine, 0x110, 0x8500);
    put_long(machine, 0x114, 0x8F00);
    put_long(machine, 0x12C, 1);
    machine.set_stack_and_pc(0x1000, 0x1000);
    machine.reset();
    return module_address;
}

}  // namespace amiga
