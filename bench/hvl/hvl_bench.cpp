// Time to render 60 s of a four-voice HVL tune, to seek silently through
// it and to find a subsong's length, as fractions of the music's real time;
// and the time a backward seek to 5 minutes takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "plugins/hvlplugin/hvl_loader.h"
#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"
#include "plugins/hvlplugin/hvl_writer.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kFramesPerSecond = 50;

// The tests' busy tune, its three positions repeated to the given count.
hvl_tune* load_busy_tune(size_t positions = 3)
{
    // All three benchmarks load a tune through here, and the flag lets the first load set up the
    // replayer's tables for the rest of the process.
    static bool tables = false;
    if (!tables)
        hvl_InitReplayer();
    tables = true;
    hvltest::Tune description = hvltest::busy_tune();
    // Position 3 repeats 0, position 4 repeats 1 and so on; the first three are never changed, so
    // the pattern holds up to any count.
    for (size_t p = 3; p < positions; ++p)
        description.positions.push_back(description.positions[p % 3]);
    std::vector<uint8_t> bytes = hvltest::write_tune(description);
    return hvl_ParseTune(bytes.data(), uint32_t(bytes.size()), 44100, 2);
}

// Seconds of work per second of music.
benchmark::Counter realtime_fraction(double music_seconds)
{
    // The rate flag multiplies the music's seconds by the iteration count and divides by the
    // measured time; the invert flag turns that over. Ten iterations of 60 s done in 3 s give 3 /
    // 600 = 0.005.
    return benchmark::Counter(music_seconds,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void render_60s(benchmark::State& state)
{
    hvl_tune* tune = load_busy_tune();
    // One frame at 44100 Hz and 50 frames a second is 882 sample pairs of 4 bytes. Left starts at
    // byte 0 and right at byte 2, each stepping by 4, which interleaves them.
    std::vector<int8_t> frame(882 * 4);
    for (auto _ : state) {
        // Starts the subsong again, so each iteration covers the same 3000 frames.
        hvl_InitSubsong(tune, 0);
        for (int f = 0; f < kSeconds * kFramesPerSecond; ++f)
            hvl_DecodeFrame(tune, frame.data(), frame.data() + 2, 4);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["realtime"] = realtime_fraction(kSeconds);
    hvl_FreeTune(tune);
}

void seek_60s(benchmark::State& state)
{
    hvl_tune* tune = load_busy_tune();
    for (auto _ : state) {
        hvl_InitSubsong(tune, 0);
        // The same 3000 frames as in render_60s, but with null outputs, so the difference between
        // the two results is the cost of producing samples.
        for (int f = 0; f < kSeconds * kFramesPerSecond; ++f)
            hvl_DecodeFrame(tune, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(tune->play_time);
    }
    state.counters["realtime"] = realtime_fraction(kSeconds);
    hvl_FreeTune(tune);
}

// The player's longest wait on a backward seek: the subsong replayed
// silently from its start to 5 minutes, under the audio lock.
void seek_back_to_5min(benchmark::State& state)
{
    hvl_tune* tune = load_busy_tune(200);  // 384 s
    for (auto _ : state) {
        hvl_Seek(tune, 5 * 60 * 1000);
        benchmark::DoNotOptimize(tune->play_time);
    }
    hvl_FreeTune(tune);
}

void song_length(benchmark::State& state)
{
    hvl_tune* tune = load_busy_tune(100);  // 192 s
    // Declared outside the loop because the counter below needs the length found as its amount of
    // music.
    uint32_t ms = 0;
    for (auto _ : state) {
        ms = hvl_GetSongLength(tune, 0);
        benchmark::DoNotOptimize(ms);
    }
    state.counters["realtime"] = realtime_fraction(ms / 1000.0);
    hvl_FreeTune(tune);
}

}  // namespace

BENCHMARK(render_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(seek_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(seek_back_to_5min)->Unit(benchmark::kMillisecond);
BENCHMARK(song_length)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
