// Time to render 60 s of a busy YM6 song (three tones, noise, a buzzer
// envelope, a SID voice and a digidrum) as a fraction of its real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/ym_player.h"
#include "tools/ym_fixtures/ym_writer.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;

ymfile::Song busy_song()
{
    ymwriter::Tune t;
    t.id = "YM6!";
    std::vector<uint8_t> drum;
    for (int i = 0; i < 2000; ++i)
        drum.push_back(uint8_t((i * 37) & 0xFF));
    t.drums = {drum};
    for (int f = 0; f < kSeconds * 50; ++f) {
        ymwriter::Frame r{};
        int step = f % 64;
        r[0] = uint8_t(100 + step * 3);    // A: melody, SID voice
        r[1] = 0x10;
        r[2] = uint8_t(200 + step);        // B: bass on the buzzer envelope
        r[3] = uint8_t(0x01 | (f % 25 == 0 ? 0x60 : 0));  // drum on C every half second
        r[4] = uint8_t(60 + step);
        r[6] = uint8_t((1 << 5) | 8);      // SID timer predivisor 4, noise period 8
        r[7] = 0x30;                       // tones on, noise on C only
        r[8] = uint8_t((1 << 5) | 14);     // drum timer predivisor 4
        r[9] = 0x10;
        r[10] = f % 25 == 0 ? 0 : 12;
        r[11] = uint8_t(20 + step);
        r[13] = f % 8 == 0 ? 0x0C : 0xFF;
        r[14] = 150;                       // SID at 4 kHz
        r[15] = 77;                        // drum at 8 kHz
        t.frames.push_back(r);
    }
    std::vector<uint8_t> bytes = ymwriter::write(t);
    ymfile::Song song;
    std::string error;
    ymfile::parse(bytes.data(), bytes.size(), song, error);
    return song;
}

// Seconds of work per second of music.
benchmark::Counter realtime_fraction(double music_seconds)
{
    return benchmark::Counter(music_seconds,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void render_60s(benchmark::State& state)
{
    ymfile::Player player(busy_song(), kRate);
    std::vector<int16_t> out(4096);
    for (auto _ : state) {
        player.restart();
        for (int done = 0; done < kSeconds * kRate; done += int(out.size()))
            player.compute(out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] = realtime_fraction(kSeconds);
}

}  // namespace

BENCHMARK(render_60s)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
