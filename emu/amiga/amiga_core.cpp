// The Amiga machine behind the plug-in's core interface.
#include "plugins/uadeplugin/amiga_core.h"

#include <cstdio>
#include <memory>

#include "emu/amiga/machine.h"
#include "emu/amiga/uaerc.h"

namespace amiga_core {

namespace {

constexpr uint32_t kNtscWord = 0x124;

amiga::MachineConfig config;
std::unique_ptr<amiga::Machine> machine;

amiga::MachineHost bridge_host()
{
    amiga::MachineHost host;
    host.message = [] { uade_get_amiga_message(); };
    host.song_end = [](const char* reason, int kill) { uade_song_end(reason, kill); };
    host.frame = [](const int32_t channels[4]) { uade_sound_frame(channels); };
    host.should_stop = [] { return uade_reboot_requested(); };
    return host;
}

}  // namespace

bool available()
{
    return true;
}

bool load_config(const char* path)
{
    config = amiga::MachineConfig{};
    return amiga::read_uaerc(path, &config);
}

void start()
{
    machine = std::make_unique<amiga::Machine>(bridge_host());
    machine->build_memory(config.chip_bytes);
}

void memory_init()
{
    if (machine)
        machine->build_memory(config.chip_bytes);
}

void memory_cleanup()
{
    if (machine)
        machine->free_memory();
}

// The CPU is built afresh at every reset; there is no instruction table to keep.
void cpu_table_init() {}
void cpu_table_free() {}

bool valid_address(uint32_t address, uint32_t size)
{
    return machine && machine->valid_address(address, size);
}

uint8_t* real_address(uint32_t address)
{
    return machine->real_address(address);
}

void set_stack_and_pc(uint32_t stack, uint32_t pc)
{
    machine->set_stack_and_pc(stack, pc);
}

void reset()
{
    machine->reset();
}

void run()
{
    // NTSC when the configuration or the song's NTSC word asks for it; the
    // score reads the rates back from the machine.
    bool ntsc = config.ntsc;
    if (machine->valid_address(kNtscWord, 4)) {
        const uint8_t* word = machine->real_address(kNtscWord);
        ntsc = ntsc || (word[0] | word[1] | word[2] | word[3]) != 0;
    }
    machine->set_ntsc(ntsc);
    machine->run();
}

void activate_debugger()
{
    std::fprintf(stderr, "uadecore: this machine has no debugger\n");
}

}  // namespace amiga_core
