// Any bytes as a module for each of our C Amiga players, through the score
// on the machine: the player's check refuses it or the player plays it, and
// nothing touches host memory outside chip RAM.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/amiga/machine.h"
#include "emu/amiga/song_layout.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> score = read_file(VELMORA_BUILD_DIR "/run/score");
    static const std::vector<std::vector<uint8_t>> players = {read_file(VELMORA_BUILD_DIR "/run/players/SoundMon"),
                                                              read_file(VELMORA_BUILD_DIR "/run/players/Hippel"),
                                                              read_file(VELMORA_BUILD_DIR "/run/players/SonicArranger")};
    if (score.empty() || size > (1 << 20))
        return 0;
    const std::vector<uint8_t> module(data, data + size);
    for (const std::vector<uint8_t>& player : players) {
        if (player.empty())
            continue;
        amiga::Machine machine(amiga::MachineHost{[] {}, [](const char*, int) {}, [](const int32_t*) {},
                                                  [] { return false; }});
        amiga::lay_out_song(machine, score, player, module);
        machine.run_for(amiga::Paula::kCpuClock / 5);
    }
    return 0;
}
