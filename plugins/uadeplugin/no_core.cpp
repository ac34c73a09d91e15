// The emulator core for builds without the Amiga machine: it reports itself
// missing, so the plug-in stays out of the registry and nothing else is called.
#include "plugins/uadeplugin/amiga_core.h"

namespace amiga_core {

bool available()
{
    return false;
}

bool load_config(const char*)
{
    return false;
}

void start() {}
void memory_init() {}
void memory_cleanup() {}
void cpu_table_init() {}
void cpu_table_free() {}

bool valid_address(uint32_t, uint32_t)
{
    return false;
}

uint8_t* real_address(uint32_t)
{
    return nullptr;
}

void set_stack_and_pc(uint32_t, uint32_t) {}
void reset() {}
void run() {}
void activate_debugger() {}

}  // namespace amiga_core
