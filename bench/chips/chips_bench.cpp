// Rendering 30 seconds of a chip tune into memory, as a fraction of real time
// (0.05: the 30 seconds take 1.5 s to render); loading and searching a
// song-length database of a full collection's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/gmeplugin/gmeplugin.h"
#include "plugins/sidplugin/sidplugin.h"
#include "plugins/sidplugin/song_lengths.h"

namespace {

const std::string kTests = VELMORA_SOURCE_DIR "/tests/";
constexpr int kSeconds = 60;
constexpr int kChunkBytes = 8192;

// Restarts the tune through start() in every iteration but runs its own clock only around the
// fill_buffer loop, so the counter leaves out loading. The benchmark's regular time column does
// include start(). The buffer size is worked out before the first start(), so the plug-in record
// must already hold its rate and channel count.
void render(benchmark::State& state, Plugin* plugin, const std::function<bool()>& start)
{
    const size_t bytes = size_t(kSeconds) * plugin->frequency * plugin->channels * 2;
    // The last call may begin just short of the target and still write a whole chunk. At 44100 Hz
    // stereo the target is 5292000 bytes, and 646 full chunks make 5292032, 32 bytes past it.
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
    // Averaged over the iterations: 4.5 s of rendering in 3 iterations gives 4.5 / 90 = 0.05.
    state.counters["fraction_of_real_time"] = rendering / (kSeconds * double(state.iterations()));
}

void game_music(benchmark::State& state, const char* fixture)
{
    Plugin* plugin = gmeplugin::get_plugin();
    const std::string path = kTests + "plugins/gmeplugin/fixtures/" + fixture;
    render(state, plugin, [&] { return plugin->init_file(path.c_str()) == 0; });
    plugin->close_song();
}

void sid(benchmark::State& state, const char* fixture)
{
    Plugin* plugin = sidplugin::get_plugin();
    std::ifstream in(kTests + "plugins/sidplugin/fixtures/" + fixture, std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    render(state, plugin, [&] { return plugin->init_data(fixture, file.data(), int(file.size())) == 0; });
}

// A database the size of a recent collection's: loading it at registration,
// and the linear lookup of its last tune at a song start.
std::string database_text(int tunes)
{
    std::string text = "[Database]\n";
    char line[128];
    for (int i = 0; i < tunes; i++) {
        // The key is 24 zeros and then i as 8 hex digits, 32 digits in all, which keeps each
        // tune's key unique. Tune 75 gets a key ending in 0000004b and a first length of 3:15.
        std::snprintf(line, sizeof line, "; /MUSICIANS/T/Tune_%d.sid\n%024x%08x=3:%02d 0:45(G) 4:15\n", i, 0, i,
                      i % 60);
        text += line;
    }
    return text;
}

constexpr int kDatabaseTunes = 60000;

void database_load(benchmark::State& state)
{
    const std::string text = database_text(kDatabaseTunes);
    for (auto _ : state) {
        // A new database for each iteration, so every load starts empty; building and destroying
        // it is part of the measured time.
        sidplugin::SongLengthDatabase database;
        std::istringstream in(text);
        database.Load(in);
        benchmark::DoNotOptimize(database.entry_count());
    }
}

void database_lookup(benchmark::State& state)
{
    sidplugin::SongLengthDatabase database;
    std::istringstream in(database_text(kDatabaseTunes));
    database.Load(in);
    // The last generated key as four 32-bit words: three zero words, then 59999, written 0000ea5f
    // in the text. It has to follow the key format in database_text, or the lookup would time a
    // miss.
    const uint32_t last[4] = {0, 0, 0, uint32_t(kDatabaseTunes - 1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(database.Find(last));
}

BENCHMARK(database_load)->Unit(benchmark::kMillisecond);
BENCHMARK(database_lookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(game_music, vgz_psg, "intro_loop.vgz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(game_music, nsf_pulse, "tones.nsf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sid, psid_v1, "tones_v1.sid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sid, rsid, "rsid_tones.sid")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
