// A machine with chip RAM, small hand-assembled 68000 programs and captured output.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "emu/amiga/machine.h"

namespace amiga_test {

struct Rig {
    std::vector<std::vector<int32_t>> channel{4};
    std::vector<std::string> ends;
    int messages = 0;
    amiga::Machine machine;

    Rig()
        : machine(amiga::MachineHost{[this] { messages++; },
                                     [this](const char* reason, int kill) {
                                         ends.push_back(std::string(reason) + ":" + std::to_string(kill));
                                     },
                                     [this](const int32_t c[4]) {
                                         for (int n = 0; n < 4; n++)
                                             channel[n].push_back(c[n]);
                                     },
                                     [] { return false; }})
    {
        machine.build_memory(512 * 1024);
    }

    void words(uint32_t address, std::initializer_list<uint16_t> list)
    {
        for (uint16_t w : list) {
            machine.write16(address, w);
            address += 2;
        }
    }
    void vector(int number, uint32_t handler) { long_at(uint32_t(number) * 4, handler); }
    void long_at(uint32_t address, uint32_t value)
    {
        machine.write16(address, uint16_t(value >> 16));
        machine.write16(address + 2, uint16_t(value));
    }
    uint32_t long_from(uint32_t address)
    {
        return uint32_t(machine.read16(address)) << 16 | machine.read16(address + 2);
    }
    // Starts `program` at 0x1000 in supervisor mode, stack at 0x800.
    void start(std::initializer_list<uint16_t> program)
    {
        words(0x1000, program);
        machine.set_stack_and_pc(0x800, 0x1000);
        machine.reset();
    }
    // Interrupts on, then an endless loop.
    void start_idle() { start({0x46FC, 0x2000, 0x60FE}); }
    void seconds(double s) { machine.run_for(uint64_t(s * amiga::Paula::kCpuClock)); }
};

}  // namespace amiga_test
