#include "scripted_core.h"

#include <cstdio>

#include "plugins/uadeplugin/amiga_core.h"

namespace scripted_core {

namespace {
std::vector<uint8_t> chip(0x200000);
uint32_t memory_size = 0x200000;
std::function<void()> script;
Calls recorded;
}  // namespace

void set_memory_size(uint32_t bytes)
{
    memory_size = bytes;
    chip.assign(bytes, 0);
}

void set_script(std::function<void()> step)
{
    script = std::move(step);
}

std::vector<uint8_t>& memory()
{
    return chip;
}

Calls& calls()
{
    return recorded;
}

uint32_t get_long(uint32_t a)
{
    return uint32_t(chip[a]) << 24 | uint32_t(chip[a + 1]) << 16 | uint32_t(chip[a + 2]) << 8 | chip[a + 3];
}

void put_long(uint32_t a, uint32_t v)
{
    chip[a] = uint8_t(v >> 24);
    chip[a + 1] = uint8_t(v >> 16);
    chip[a + 2] = uint8_t(v >> 8);
    chip[a + 3] = uint8_t(v);
}

void send_message(uint32_t message, std::initializer_list<uint32_t> arguments)
{
    put_long(0x200, message);
    uint32_t at = 0x204;
    for (uint32_t argument : arguments) {
        put_long(at, argument);
        at += 4;
    }
    uade_get_amiga_message();
}

void emit_frames(int count, int32_t level)
{
    const int32_t channels[4] = {level, level, level, level};
    for (int i = 0; i < count && !uade_reboot_requested(); i++)
        uade_sound_frame(channels);
}

}  // namespace scripted_core

namespace amiga_core {

using namespace scripted_core;

bool available()
{
    return true;
}

bool load_config(const char* path)
{
    recorded.config_loads++;
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void start()
{
    recorded.starts++;
}

void memory_init()
{
    recorded.memory_inits++;
    chip.assign(memory_size, 0);
}

void memory_cleanup()
{
    recorded.memory_cleanups++;
}

void cpu_table_init()
{
    recorded.table_inits++;
}

void cpu_table_free()
{
    recorded.table_frees++;
}

bool valid_address(uint32_t address, uint32_t size)
{
    return uint64_t(address) + size <= chip.size();
}

uint8_t* real_address(uint32_t address)
{
    return chip.data() + address;
}

void set_stack_and_pc(uint32_t stack, uint32_t pc)
{
    recorded.stack = stack;
    recorded.pc = pc;
}

void reset()
{
    recorded.resets++;
}

void run()
{
    while (!uade_reboot_requested()) {
        if (script)
            script();
    }
}

void activate_debugger() {}

}  // namespace amiga_core
