// Rendering 30 seconds of a chip tune into memory, as a fraction of real time
// (0.05: the 30 seconds take 1.5 s to render).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gmeplugin/gmeplugin.h"
#include "sidplugin/sidplugin.h"

namespace {

const std::string kTests = VELMORA_SOURCE_DIR "/tests/";
constexpr int kSeconds = 30;
constexpr int kChunkBytes = 8192;

void render(benchmark::State& state, Plugin* plugin, const std::function<bool()>& start)
{
    const size_t bytes = size_t(kSeconds) * plugin->frequency * plugin->channels * 2;
    std::vector<uint8_t> out(bytes + kChunkBytes);
    double rendering = 0;
    for (auto _ : state) {
        if (!start()) {
            state.SkipWithError("the fixture did not start");
            return;
        }
        const auto began = std::chrono::steady_clock::now();
        for (size_t at = 0; at < bytes;)
            at += size_t(plugin->fill_buffer(out.data() + at, kChunkBytes));
        rendering += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["fraction_of_real_time"] = rendering / (kSeconds * double(state.iterations()));
}

void game_music(benchmark::State& state, const char* fixture)
{
    Plugin* plugin = gmeplugin::get_plugin();
    const std::string path = kTests + "gmeplugin/fixtures/" + fixture;
    render(state, plugin, [&] { return plugin->init_file(path.c_str()) == 0; });
    plugin->close_song();
}

void sid(benchmark::State& state, const char* fixture)
{
    Plugin* plugin = sidplugin::get_plugin();
    std::ifstream in(kTests + "sidplugin/fixtures/" + fixture, std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    render(state, plugin, [&] { return plugin->init_data(fixture, file.data(), int(file.size())) == 0; });
}

BENCHMARK_CAPTURE(game_music, vgz_psg, "intro_loop.vgz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(game_music, nsf_pulse, "tones.nsf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sid, psid_v1, "tones_v1.sid")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
