// Time to render 60 s of YM songs of several kinds, as a fraction of their
// real time: plain three-voice music, many level changes (volumes written
// every frame over a fast buzzer envelope and noise), digidrums, SID voices,
// and a busy YM6 song with every timer effect.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/ym_player.h"
#include "tools/ym_fixtures/ym_writer.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kFrames = kSeconds * 50;

using ymwriter::Frame;

ymfile::Song parsed(const ymwriter::Tune& t)
{
    std::vector<uint8_t> bytes = ymwriter::write(t);
    ymfile::Song song;
    std::string error;
    ymfile::parse(bytes.data(), bytes.size(), song, error);
    return song;
}

std::vector<uint8_t> noisy_drum(int length)
{
    std::vector<uint8_t> drum;
    for (int i = 0; i < length; ++i)
        drum.push_back(uint8_t((i * 37) & 0xFF));
    return drum;
}

// Three tones on a melody, fixed volumes that change now and then.
Frame plain_frame(int f)
{
    int step = f % 64;
    Frame r = ymwriter::silent_frame();
    r[0] = uint8_t(100 + step * 3);
    r[1] = 1;
    r[2] = uint8_t(190 + step);
    r[4] = uint8_t(60 + step);
    r[7] = 0x38;
    r[8] = uint8_t(15 - (f % 8));
    r[9] = 12;
    r[10] = uint8_t(10 + (f % 4));
    return r;
}

ymwriter::Tune plain_tune()
{
    ymwriter::Tune t;
    t.id = "YM5!";
    for (int f = 0; f < kFrames; ++f)
        t.frames.push_back(plain_frame(f));
    return t;
}

// A buzzer envelope of 96-cycle steps on B (a 650 Hz saw) with fast noise
// on B too, volumes written every frame.
ymwriter::Tune level_changes_tune()
{
    ymwriter::Tune t = plain_tune();
    for (int f = 0; f < kFrames; ++f) {
        Frame& r = t.frames[size_t(f)];
        r[6] = 4;
        r[7] = 0x28;  // tones on, noise on B
        r[9] = 0x10;
        r[11] = 12;
        r[12] = 0;
        r[13] = f == 0 ? 0x08 : 0xFF;
    }
    return t;
}

// A drum at 8 kHz on C every half second, its sample 0.25 s long.
ymwriter::Tune drum_tune()
{
    ymwriter::Tune t = plain_tune();
    t.id = "YM6!";
    t.drums = {noisy_drum(2000)};
    for (int f = 0; f < kFrames; ++f) {
        Frame& r = t.frames[size_t(f)];
        if (f % 25 == 0) {
            r[3] = 0x70;                 // effect 2: digidrum on C
            r[8] = uint8_t(r[8] | 1 << 5);  // predivisor 4
            r[10] = 0;                   // drum 0
            r[15] = 77;                  // 7979 Hz
        }
    }
    return t;
}

// SID voices on A (YM5 slot 1) at 4 kHz.
ymwriter::Tune sid_tune()
{
    ymwriter::Tune t = plain_tune();
    for (int f = 0; f < kFrames; ++f) {
        Frame& r = t.frames[size_t(f)];
        r[1] |= 0x10;
        r[6] = uint8_t(1 << 5);
        r[14] = uint8_t(f % 10 < 5 ? 150 : 180);
    }
    return t;
}

// Three tones, noise, a buzzer envelope, a SID voice and a digidrum.
ymwriter::Tune busy_tune()
{
    ymwriter::Tune t;
    t.id = "YM6!";
    t.drums = {noisy_drum(2000)};
    for (int f = 0; f < kFrames; ++f) {
        Frame r{};
        int step = f % 64;
        r[0] = uint8_t(100 + step * 3);    // A: melody, SID voice
        r[1] = 0x10;
        r[2] = uint8_t(190 + step);        // B: bass on the buzzer envelope
        r[3] = uint8_t(0x01 | (f % 25 == 0 ? 0x70 : 0));  // drum on C every half second
        r[4] = uint8_t(60 + step);
        r[6] = uint8_t((1 << 5) | 8);      // SID timer predivisor 4, noise period 8
        r[7] = 0x18;                       // tones on, noise on C only
        r[8] = uint8_t((1 << 5) | 14);     // drum timer predivisor 4
        r[9] = 0x10;
        r[10] = f % 25 == 0 ? 0 : 12;
        r[11] = uint8_t(20 + step);
        r[13] = f % 8 == 0 ? 0x0C : 0xFF;
        r[14] = 150;                       // SID at 4 kHz
        r[15] = 77;                        // drum at 8 kHz
        t.frames.push_back(r);
    }
    return t;
}

// Seconds of work per second of music.
benchmark::Counter realtime_fraction(double music_seconds)
{
    return benchmark::Counter(music_seconds,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One render from the start; out of line, so that run.sh can count the
// instructions of one.
[[gnu::noinline]] void render_once(ymfile::Player& player, std::vector<int16_t>& out)
{
    player.restart();
    for (int done = 0; done < kSeconds * kRate; done += int(out.size()))
        player.compute(out.data(), int(out.size()));
    benchmark::DoNotOptimize(out.data());
}

void render_60s(benchmark::State& state, ymwriter::Tune (*tune)())
{
    ymfile::Player player(parsed(tune()), kRate);
    std::vector<int16_t> out(4096);
    for (auto _ : state)
        render_once(player, out);
    state.counters["realtime"] = realtime_fraction(kSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(render_60s, plain, plain_tune)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, level_changes, level_changes_tune)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, digidrums, drum_tune)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, sid_voice, sid_tune)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_60s, busy, busy_tune)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
