// Time to render 60 s of sc68 tracks as a fraction of their real time: the
// 68000, the MFP, the YM2149 and the STE's DMA sound of our Atari ST together.
//   timer: an MFP timer interrupt at 50 Hz flipping a 440 Hz tone
//   dma:   STE DMA sound whose frame ends clock timer A in event mode
//   real:  a real tune with digitised drums on timer interrupts, when
//          /work/shared/atari-st-tunes is there (skipped otherwise)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/sc68plugin/api68.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kChunk = 2048;
const std::string kFixtures = VELMORA_SOURCE_DIR "/tests/plugins/sc68plugin/fixtures/";
const std::string kRealTune = "/work/shared/atari-st-tunes/Mad_Max__Demos__Cuddly_Demos__Knucklebusters__digi_.sc68";

void render_60s(benchmark::State& state, const std::string& path, int track)
{
    if (!std::ifstream(path)) {
        state.SkipWithError("the tune is not here");
        return;
    }
    const sc68plugin::api68_init_t init{0, [](unsigned n) { return std::malloc(n); }, std::free, "./", nullptr,
                                        0, nullptr};
    sc68plugin::api68_t* api = sc68plugin::api68_init(&init);
    std::vector<uint8_t> frames(4 * kChunk);
    for (auto _ : state) {
        if (sc68plugin::api68_load_file(api, path.c_str()) != 0 || sc68plugin::api68_play(api, track) != 0) {
            state.SkipWithError("the track did not start");
            break;
        }
        // Short tracks start again until 60 s are made.
        for (int made = 0; made < kSeconds * kRate; made += kChunk) {
            if (sc68plugin::api68_process(api, frames.data(), kChunk) & sc68plugin::kApi68End)
                sc68plugin::api68_play(api, track);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    sc68plugin::api68_shutdown(api);
    state.counters["realtime"] = benchmark::Counter(
        kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(render_60s, timer, kFixtures + "timer.sc68", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, dma, kFixtures + "dma.sc68", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, real, kRealTune, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
