// The AHX and HivelyTracker loader: a tune it accepts has its main song's
// length simulated as the plug-in does at open, then plays the first frames
// of each of its subsongs.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/hvlplugin/hvl_loader.h"
#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    hvl_InitReplayer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint32_t kRate = 8000;
    hvl_tune* tune = hvl_ParseTune(data, uint32_t(size), kRate, int(size % 5));
    if (!tune)
        return 0;
    // One frame: kRate / 50 interleaved stereo samples of 16 bits.
    static std::vector<int8_t> out(kRate / 50 * 4);
    hvl_GetSongLength(tune, 0);
    for (uint32_t song = 0; song <= tune->subsong_count && song < 4; ++song) {
        if (!hvl_InitSubsong(tune, song))
            break;
        for (int frame = 0; frame < 25; ++frame)
            hvl_DecodeFrame(tune, out.data(), out.data() + 2, 4);
    }
    hvl_FreeTune(tune);
    return 0;
}
