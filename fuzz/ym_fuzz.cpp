// The YM file reader (plain and LH5-packed) and a short play of what it accepts.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/ym_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ymfile::Song song;
    std::string error;
    if (!ymfile::parse(data, size, song, error))
        return 0;
    ymfile::Player player(std::move(song), 44100);
    player.set_loop(true);
    // A few frames: enough to reach the effects, short enough to fuzz fast.
    std::vector<int16_t> out(512);
    for (int i = 0; i < 2; ++i)
        player.compute(out.data(), int(out.size()));
    player.seek(player.length_ms() / 2);
    player.compute(out.data(), int(out.size()));
    return 0;
}
