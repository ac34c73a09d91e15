// Time to render 60 s of a timer-driven sc68 track (an MFP timer interrupt
// at 50 Hz, a 440 Hz tone) as a fraction of its real time: the 68000, the
// MFP and the YM2149 of our Atari ST together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/sc68plugin/api68.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
const std::string kTrack = VELMORA_SOURCE_DIR "/tests/plugins/sc68plugin/fixtures/timer.sc68";

void timer_track_60s(benchmark::State& state)
{
    const sc68plugin::api68_init_t init{0, [](unsigned n) { return std::malloc(n); }, std::free, "./", nullptr,
                                        0, nullptr};
    sc68plugin::api68_t* api = sc68plugin::api68_init(&init);
    std::vector<uint8_t> frames(4 * 2048);
    for (auto _ : state) {
        if (sc68plugin::api68_load_file(api, kTrack.c_str()) != 0 || sc68plugin::api68_play(api, 1) != 0) {
            state.SkipWithError("the track did not start");
            break;
        }
        // The fixture's track is 3 s long: start it again until 60 s are made.
        for (int made = 0; made < kSeconds * kRate; made += 2048) {
            if (sc68plugin::api68_process(api, frames.data(), 2048) & sc68plugin::kApi68End)
                sc68plugin::api68_play(api, 1);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    sc68plugin::api68_shutdown(api);
    state.counters["realtime"] = benchmark::Counter(
        kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(timer_track_60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
