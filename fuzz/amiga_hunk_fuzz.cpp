// The AmigaDOS hunk loader on any bytes: it loads or refuses, and never
// writes outside the room it was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/amiga/hunk_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint32_t kMemory = 0x10000, kDestination = 0x1000, kRoom = 0x8000;
    std::vector<uint8_t> memory(kMemory, 0xA5);
    amiga::LoadedHunks loaded;
    std::string error;
    if (amiga::load_hunks(data, size, memory.data(), kRoom, kDestination, &loaded, &error) &&
        (loaded.first < kDestination || uint64_t(loaded.first) + loaded.size > kRoom))
        std::abort();
    for (uint32_t i = 0; i < kDestination; i++)
        if (memory[i] != 0xA5)
            std::abort();
    for (uint32_t i = kRoom; i < kMemory; i++)
        if (memory[i] != 0xA5)
            std::abort();
    return 0;
}
