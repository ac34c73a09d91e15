#include "plugins/stsoundplugin/ym_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "emu/ym2149/signal_measure.h"
#include "plugins/stsoundplugin/ym_test_support.h"
#include "tools/ym_fixtures/fixture_tunes.h"

namespace ymtest {
namespace {

using signal_measure::frequency;
using signal_measure::roughness;
using ymwriter::Frame;
using ymwriter::silent_frame;
using ymwriter::Tune;

constexpr size_t kFrame = kRate / 50;

Tune tune_of(const char* id, const std::vector<Frame>& frames)
{
    Tune t;
    t.id = id;
    t.frames = frames;
    return t;
}

Tune committed(const char* file)
{
    for (const ymwriter::NamedTune& t : ymwriter::fixture_tunes())
        if (t.file == file)
            return t.tune;
    ADD_FAILURE() << file;
    return {};
}

TEST(YmPlayer, ToneAtItsPeriod)
{
    std::vector<int16_t> out = play(committed("tone.ym"), kRate * 2);
    EXPECT_NEAR(frequency(slice(out, 2000, 80000), kRate), 2000000.0 / (16 * 284), 0.3);
    for (const char* id : {"YM2!", "YM3!", "YM4!", "YM6!"}) {
        std::vector<int16_t> other = play(tune_of(id, std::vector<Frame>(50, ymwriter::tone_frame(1, 100, 14))), kRate);
        EXPECT_NEAR(frequency(other, kRate, 2000), 1250.0, 1.0) << id;
    }
    // A ZX Spectrum clock and 60 frames a second.
    Tune zx = tune_of("YM5!", std::vector<Frame>(120, ymwriter::tone_frame(2, 252, 15)));
    zx.clock = 1773400;
    zx.rate = 60;
    EXPECT_EQ(ymfile::Player(parse_tune(zx), kRate).length_ms(), 2000u);
    EXPECT_NEAR(frequency(play(zx, kRate), kRate, 2000), 1773400.0 / (16 * 252), 0.5);
}

TEST(YmPlayer, EnvelopeIsWrittenOnlyWhenTheFrameSaysSo)
{
    auto envelope_tune = [](uint8_t shape, bool every_frame) {
        std::vector<Frame> frames(50, silent_frame());
        for (size_t f = 0; f < frames.size(); ++f) {
            frames[f][8] = 0x10;
            frames[f][11] = 10;
            frames[f][13] = (f == 0 || every_frame) ? shape : 0xFF;
        }
        return tune_of("YM5!", frames);
    };
    // A saw written once runs on across frames: 2 MHz / (256 x 10).
    EXPECT_NEAR(frequency(play(envelope_tune(0x0C, false), kRate), kRate, 4000), 781.25, 0.5);
    // Rise-and-hold written every frame starts again each frame: 50 Hz.
    EXPECT_NEAR(frequency(play(envelope_tune(0x0D, true), kRate), kRate, 4000, 2000), 50.0, 0.1);
    // Written once it rises once and holds.
    std::vector<int16_t> held = play(envelope_tune(0x0D, false), kRate);
    EXPECT_LT(roughness(held, 4000), 1.0);
}

TEST(YmPlayer, NoiseOnAndOff)
{
    std::vector<Frame> frames(25, silent_frame());
    for (size_t f = 0; f < frames.size(); ++f) {
        frames[f][6] = 2;
        frames[f][7] = f < 12 ? 0x37 : 0x3F;  // noise on channel A, then nothing
        frames[f][8] = 15;
    }
    std::vector<int16_t> out = play(tune_of("YM6!", frames), 25 * int(kFrame));
    EXPECT_GT(roughness(out, kFrame, 11 * kFrame), 500.0);
    EXPECT_LT(roughness(out, 13 * kFrame, 25 * kFrame), 5.0);
}

TEST(YmPlayer, DigidrumPlaysItsSample)
{
    // A 4-bit square, 8 samples loud and 8 silent, at 2457600 / (4 x 77) Hz.
    std::vector<uint8_t> square;
    for (int i = 0; i < 800; ++i)
        square.push_back((i / 8) % 2 ? 0 : 15);
    const double timer = 2457600.0 / (4 * 77);
    for (const char* id : {"YM4!", "YM5!"}) {
        Tune t = tune_of(id, std::vector<Frame>(20, silent_frame()));
        t.drum_attributes = ymfile::kDrums4Bit;
        t.drums = {square};
        t.frames[0][3] = 0x10;    // digidrum on channel A
        t.frames[0][8] = 1 << 5;  // predivisor 4, drum 0
        t.frames[0][15] = 77;
        std::vector<int16_t> out = play(t, 20 * int(kFrame));
        EXPECT_NEAR(frequency(slice(out, 100, 4000), kRate, 0, 1000), timer / 16, 1.0) << id;
        // 800 samples last 0.1 s, at half level as the channel's tone period
        // is 0; then the channel is quiet but for the slow fade of the DC filter.
        EXPECT_GT(roughness(out, 100, 4000), 150.0) << id;
        EXPECT_LT(roughness(out, 4600, 8000), 3.0) << id;
    }

    // The committed YM6 file: an 8-bit ramp of 32 steps on channel B from frame 10.
    std::vector<int16_t> drums = play(committed("drums.ym"), 50 * int(kFrame));
    EXPECT_EQ(roughness(drums, 0, 10 * kFrame), 0.0);
    // Crossings fall on drum steps (5.5 samples apart): 2 % is what 22 periods can tell.
    EXPECT_NEAR(frequency(slice(drums, 10 * kFrame, 10 * kFrame + 4000), kRate, 0, 1000), timer / 32, timer / 32 * 0.02);
}

TEST(YmPlayer, TimerEffectsSetTheirPitch)
{
    struct Case {
        const char* what;
        const char* id;
        uint8_t r1;
        int predivisor;
        int count;
        uint8_t volume;
        double expected;  // in Hz
    };
    // The timer of the first slot: predivisor in register 6, count in 14.
    for (const Case& c : {Case{"SID voice", "YM4!", 0x10, 1, 154, 15, 2457600.0 / (4 * 154) / 2},
                          Case{"SID voice", "YM5!", 0x10, 1, 154, 15, 2457600.0 / (4 * 154) / 2},
                          Case{"SID voice", "YM6!", 0x10, 2, 60, 12, 2457600.0 / (10 * 60) / 2},
                          Case{"Sinus-SID", "YM6!", 0x90, 1, 40, 15, 2457600.0 / (4 * 40) / 8},
                          Case{"Sync-Buzzer", "YM6!", 0xD0, 3, 200, 0x10, 2457600.0 / (16 * 200)},
                          Case{"count 0 as 256", "YM6!", 0x10, 1, 0, 15, 2457600.0 / (4 * 256) / 2}}) {
        // The buzzer restarts a falling saw, written in the first frame only.
        std::vector<Frame> frames(50, silent_frame());
        for (Frame& f : frames) {
            f[1] = c.r1;
            f[6] = uint8_t(c.predivisor << 5);
            f[14] = uint8_t(c.count);
            f[8] = c.volume;
            f[11] = 50;
            f[13] = 0xFF;
        }
        frames[0][13] = 0x08;
        std::vector<int16_t> out = play(tune_of(c.id, frames), kRate);
        EXPECT_NEAR(frequency(out, kRate, 4000, 1000), c.expected, c.expected * 0.002) << c.what << " " << c.id;
    }
}

// A timer effect as the chip should hear it: tick k (from 1) at k periods
// (in cycles x 2457600) writes value(k) to reg, up to tick `end` (a drum's
// length); each frame starts with value(ticks so far) again, but for the
// Sync-Buzzer, whose writes restart the envelope.
struct HandTimer {
    uint64_t period;
    int reg;
    std::function<uint8_t(uint64_t)> value;
    uint64_t end = UINT64_MAX;
};

// The tune's frames and its timers' writes made on a chip by hand, in the
// order of their times, the first timer's first at equal times.
std::vector<int16_t> played_by_hand(const Tune& t, const std::vector<HandTimer>& timers, int samples)
{
    constexpr uint64_t kMfp = 2457600;
    ym2149::Chip chip(t.clock, kRate);
    uint64_t now = 0;
    const auto write_at = [&](uint64_t cycle, int reg, uint8_t value) {
        chip.run(uint32_t(cycle - now));
        now = cycle;
        chip.write_register(reg, value);
    };
    std::vector<uint64_t> ticks(timers.size(), 0);
    for (uint64_t f = 0; f < t.frames.size(); ++f) {
        const uint64_t start = f * t.clock / t.rate;
        const uint64_t next_start = (f + 1) * t.clock / t.rate;
        const Frame& regs = t.frames[f];
        for (int reg = 0; reg <= 12; ++reg)
            write_at(start, reg, regs[size_t(reg)]);
        if (regs[13] != 0xFF)
            write_at(start, 13, regs[13] & 0x0F);
        for (size_t s = 0; s < timers.size(); ++s)
            if (timers[s].reg != 13 && ticks[s] < timers[s].end)
                write_at(start, timers[s].reg, timers[s].value(ticks[s]));
        for (;;) {
            size_t due = timers.size();
            for (size_t s = 0; s < timers.size(); ++s)
                if (ticks[s] < timers[s].end &&
                    (due == timers.size() || (ticks[s] + 1) * timers[s].period < (ticks[due] + 1) * timers[due].period))
                    due = s;
            if (due == timers.size() || (ticks[due] + 1) * timers[due].period >= next_start * kMfp)
                break;
            const uint64_t k = ++ticks[due];
            if (k < timers[due].end)
                write_at(k * timers[due].period / kMfp, timers[due].reg, timers[due].value(k));
        }
    }
    chip.run(uint32_t(t.frames.size() * t.clock / t.rate - now));
    std::vector<int16_t> out(size_t(samples), 0);
    EXPECT_EQ(chip.read_samples(out.data(), samples), samples);
    return out;
}

// The timers' writes reach the chip at their ticks' cycles, in their order,
// over frames that carry the rest of a cycle and of a frame, and written
// again or not (a drum of repeated samples) the chip plays the same.
TEST(YmPlayer, TimerEffectsWriteAtTheirTicksOverFrames)
{
    std::vector<uint8_t> drum;
    for (int i = 0; i < 3000; ++i)
        drum.push_back(uint8_t((i / 3 * 7) % 16));
    const auto sid = [](uint8_t volume) { return [volume](uint64_t k) { return uint8_t(k % 2 ? 0 : volume); }; };
    const auto sample = [&](uint64_t k) { return drum[size_t(k)]; };
    const auto shape = [](uint64_t) { return uint8_t(0x08); };
    struct Case {
        const char* what;
        uint32_t clock;
        uint16_t rate;
        uint8_t r1, r3;      // the effects' codes
        uint8_t r6, r8;      // predivisors, the noise's period and A's volume
        uint8_t r14, r15;    // the timers' counts
        std::vector<HandTimer> timers;
    };
    // Every other SID tick falls on a drum tick: 4 x 75 against 4 x 50.
    const uint64_t sid75 = 4 * 75 * 2000000ull, drum50 = 4 * 50 * 2000000ull;
    const Case cases[] = {
        {"SID and drum on A, ticks at equal times", 2000000, 50, 0x10, 0x50, 1 << 5, (1 << 5) | 1, 75, 50,
         {{sid75, 8, sid(1)}, {drum50, 8, sample, drum.size()}}},
        {"60 frames a second", 2000000, 60, 0x10, 0x70, 1 << 5, (1 << 5) | 9, 151, 77,
         {{4 * 151 * 2000000ull, 8, sid(9)}, {4 * 77 * 2000000ull, 10, sample, drum.size()}}},
        {"a ZX Spectrum clock, the Sync-Buzzer", 1773400, 50, 0xD0, 0x60, 3 << 5, (1 << 5) | 0x10, 200, 61,
         {{16 * 200 * 1773400ull, 13, shape}, {4 * 61 * 1773400ull, 9, sample, drum.size()}}},
    };
    for (const Case& c : cases) {
        Tune t = tune_of("YM6!", std::vector<Frame>(30, ymwriter::tone_frame(0, 100, 0)));
        t.clock = c.clock;
        t.rate = c.rate;
        t.drum_attributes = ymfile::kDrums4Bit;
        t.drums = {{15}, drum};
        for (Frame& f : t.frames) {
            f[1] = c.r1;
            f[4] = 90;
            f[6] = c.r6;
            f[8] = c.r8;
            f[9] = 12;
            f[10] = 5;
            f[11] = 40;
            f[13] = 0xFF;
            f[14] = c.r14;
            f[15] = c.r15;
        }
        // The drum (number 1, on the slot's channel) starts in the first frame only.
        Frame& first = t.frames[0];
        first[3] = c.r3;
        uint8_t& drum_number = first[size_t(8 + (c.r3 >> 4 & 3) - 1)];
        drum_number = uint8_t((drum_number & 0xE0) | 1);
        first[13] = 0x08;
        const int samples = int(uint64_t(t.frames.size() - 1) * kRate / c.rate);
        EXPECT_EQ(play(t, samples), played_by_hand(t, c.timers, samples)) << c.what;
    }
}

TEST(YmPlayer, Ym3bLoopsFromItsLoopFrame)
{
    Tune loop = committed("loop.ym");
    ASSERT_EQ(loop.loop_frame, 20u);
    auto pitch_of_frame = [](const std::vector<int16_t>& out, size_t frame) {
        return frequency(slice(out, frame * kFrame + 100, (frame + 1) * kFrame), kRate);
    };
    auto expected = [](int frame) { return 2000000.0 / (16 * (400 - 5 * frame)); };
    std::vector<int16_t> looped = play(loop, 90 * int(kFrame), true);
    EXPECT_NEAR(pitch_of_frame(looped, 5), expected(5), 1.0);
    EXPECT_NEAR(pitch_of_frame(looped, 59), expected(59), 1.5);
    EXPECT_NEAR(pitch_of_frame(looped, 60), expected(20), 1.0);
    EXPECT_NEAR(pitch_of_frame(looped, 85), expected(45), 1.5);

    ymfile::Player once(parse_tune(loop), kRate);
    std::vector<int16_t> out(90 * kFrame);
    EXPECT_TRUE(once.compute(out.data(), 59 * int(kFrame)));
    EXPECT_FALSE(once.compute(out.data() + 59 * kFrame, 31 * int(kFrame)));
    EXPECT_TRUE(once.ended());
    EXPECT_LT(roughness(out, 62 * kFrame, 90 * kFrame), 1.0);
}

TEST(YmPlayer, SeekMovesToTheFrameOfThatTime)
{
    // 0.8 s at one pitch, then 0.4 s at another.
    std::vector<Frame> frames;
    for (int f = 0; f < 60; ++f)
        frames.push_back(ymwriter::tone_frame(2, f < 40 ? 400 : 200, 12));
    ymfile::Player player(parse_tune(tune_of("YM3!", frames)), kRate);
    auto pitch_after = [&](int frames_played) {
        // Measured once the DC filter has settled after the seek.
        std::vector<int16_t> out(size_t(frames_played) * kFrame);
        player.compute(out.data(), int(out.size()));
        return frequency(slice(out, out.size() - 3 * kFrame, out.size()), kRate);
    };
    EXPECT_EQ(player.length_ms(), 1200u);
    EXPECT_EQ(player.position_ms(), 0u);
    std::vector<int16_t> out(4096);
    player.compute(out.data(), 4096);
    EXPECT_EQ(player.position_ms(), 93u);
    player.seek(800);
    EXPECT_EQ(player.position_ms(), 800u);
    EXPECT_NEAR(pitch_after(15), 625.0, 1.0);
    EXPECT_EQ(player.position_ms(), 1100u);
    player.seek(790);  // inside frame 39: what came before 790 ms is dropped
    EXPECT_EQ(player.position_ms(), 790u);
    player.seek(1199);
    EXPECT_EQ(player.position_ms(), 1199u);
    for (uint32_t past : {1200u, 5000u, 0xFFFFFFFFu}) {
        player.seek(past);
        EXPECT_EQ(player.position_ms(), 0u) << past;
    }
    EXPECT_NEAR(pitch_after(30), 312.5, 1.0);
}

TEST(YmPlayer, EmptySongIsSilence)
{
    Tune t = tune_of("YM6!", {});
    ymfile::Player player(parse_tune(t), kRate);
    EXPECT_EQ(player.length_ms(), 0u);
    std::vector<int16_t> out(4096, 1);
    EXPECT_FALSE(player.compute(out.data(), 4096));
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

}  // namespace
}  // namespace ymtest
