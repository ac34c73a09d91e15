// Any bytes as 68000 code on the Amiga machine, with the interrupts and
// Paula live: it runs, faults or ends the song, and never touches host
// memory outside chip RAM.
#include <cstdint>
#include <cstring>

#include "emu/amiga/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    amiga::Machine machine(amiga::MachineHost{[] {}, [](const char*, int) {}, [](const int32_t*) {},
                                              [] { return false; }});
    machine.build_memory(512 * 1024);
    // The input fills the vectors' targets and the code from 0x1000; every vector points there.
    for (uint32_t v = 2; v < 64; v++) {
        uint8_t* p = machine.real_address(v * 4);
        p[0] = 0;
        p[1] = 0;
        p[2] = 0x10;
        p[3] = 0;
    }
    std::memcpy(machine.real_address(0x1000), data, size < 0x10000 ? size : 0x10000);
    machine.set_stack_and_pc(0x800, 0x1000);
    machine.reset();
    machine.run_for(amiga::Paula::kCpuClock / 20);
    return 0;
}
