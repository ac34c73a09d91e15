#include "emu/ym2149/ym2149.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "emu/ym2149/signal_measure.h"

namespace {

using ym2149::Chip;

constexpr int kRate = 44100;

std::vector<int16_t> render(Chip& chip, int count)
{
    std::vector<int16_t> out(static_cast<size_t>(count));
    chip.render(out.data(), count);
    return out;
}

// Channel ch alone, tone only, at fixed volume 15.
void play_tone(Chip& chip, int ch, int period)
{
    chip.write_register(2 * ch, uint8_t(period & 0xFF));
    chip.write_register(2 * ch + 1, uint8_t(period >> 8));
    chip.write_register(7, uint8_t(0x3F & ~(1 << ch)));
    chip.write_register(8 + ch, 15);
}

TEST(Ym2149, ToneComesOutAtClockOverSixteenPeriods)
{
    struct Case {
        uint32_t clock;
        int channel;
        int period;
    };
    for (Case c : {Case{2000000, 0, 284}, Case{2000000, 1, 1000}, Case{2000000, 2, 50},
                   Case{2000000, 0, 4095}, Case{1773400, 1, 252}, Case{2000000, 2, 9}}) {
        Chip chip(c.clock, kRate);
        play_tone(chip, c.channel, c.period);
        std::vector<int16_t> out = render(chip, kRate);
        double expected = double(c.clock) / (16.0 * c.period);
        EXPECT_NEAR(signal_measure::frequency(out, kRate, 2000), expected, expected * 0.001)
            << "clock " << c.clock << " channel " << c.channel << " period " << c.period;
    }
}

TEST(Ym2149, TonesAboveHalfTheRateDoNotFoldBack)
{
    Chip audible;
    play_tone(audible, 0, 142);  // 880 Hz
    // Measured once the DC of the switch-on has faded.
    double loud = signal_measure::rms(render(audible, kRate + kRate / 4), kRate);
    // 31250, 41667 and 62500 Hz would alias to 12850, 2433 and 18400 Hz.
    for (int period : {4, 3, 2}) {
        Chip chip;
        play_tone(chip, 0, period);
        double folded = signal_measure::rms(render(chip, kRate + kRate / 4), kRate);
        EXPECT_LT(folded, loud * 0.01) << "period " << period;
    }
}

// The DAC levels measured on a YM2149, in dB below level 31, for the fixed
// volumes 1 to 15 (5-bit levels 3, 5, ... 31).
TEST(Ym2149, FixedVolumesHaveTheMeasuredLevels)
{
    const double measured_db[16] = {0,      -42.25, -37.10, -33.97, -30.55, -27.87, -24.68, -22.18,
                                    -19.09, -16.57, -13.49, -11.02, -7.95,  -5.44,  -2.41,  0.0};
    auto loudness = [](int volume) {
        Chip chip;
        play_tone(chip, 0, 100);
        chip.write_register(8, uint8_t(volume));
        return signal_measure::rms(render(chip, kRate / 4), 4000);
    };
    const double full = loudness(15);
    for (int volume = 1; volume < 15; ++volume)
        EXPECT_NEAR(20 * std::log10(loudness(volume) / full), measured_db[volume], 0.1) << volume;
    EXPECT_EQ(loudness(0), 0.0);
    // The envelope's 32 steps take the same DAC: levels 0 and 1 are silent.
    EXPECT_EQ(Chip::amplitude(0), 0);
    EXPECT_EQ(Chip::amplitude(1), 0);
    for (int level = 2; level < 32; ++level) {
        EXPECT_LT(Chip::amplitude(level - 1), Chip::amplitude(level)) << level;
        EXPECT_NEAR(double(Chip::amplitude(level)) / Chip::amplitude(31), ym2149::kDacLevels[level] / 100000.0,
                    0.001)
            << level;
    }
}

// Tied together, the channels load one another: two at full give 1.6 times
// one, three twice one; quiet channels still add almost linearly.
TEST(Ym2149, TiedChannelsMixBelowTheirSum)
{
    const double one = Chip::mixed_amplitude(31, 0, 0);
    EXPECT_NEAR(Chip::mixed_amplitude(31, 31, 0) / one, 1.6, 0.002);
    EXPECT_NEAR(Chip::mixed_amplitude(31, 31, 31) / one, 2.0, 0.002);
    EXPECT_NEAR(Chip::mixed_amplitude(31, 31, 31), 19300, 1);
    EXPECT_EQ(Chip::mixed_amplitude(0, 31, 0), Chip::amplitude(31));
    const double quiet = Chip::amplitude(11);
    EXPECT_NEAR(Chip::mixed_amplitude(11, 11, 0) / quiet, 2.0, 0.05);

    // Three tones in step sound as loud as the mix says.
    auto loudness = [](int channels) {
        Chip chip;
        for (int ch = 0; ch < 3; ++ch)
            play_tone(chip, ch, 100);
        chip.write_register(7, 0x38);
        for (int ch = channels; ch < 3; ++ch)
            chip.write_register(8 + ch, 0);
        return signal_measure::rms(render(chip, kRate / 4), 4000);
    };
    EXPECT_NEAR(loudness(2) / loudness(1), 1.6, 0.02);
    EXPECT_NEAR(loudness(3) / loudness(1), 2.0, 0.02);
}

// The first three cycles of each shape, one letter per cycle: D falls from
// 31 to 0, U rises from 0 to 31, L stays at 0, H stays at 31.
TEST(Ym2149, EnvelopeShapes)
{
    const char* cycles[16] = {"DLL", "DLL", "DLL", "DLL", "ULL", "ULL", "ULL", "ULL",
                              "DDD", "DLL", "DUD", "DHH", "UUU", "UHH", "UDU", "ULL"};
    for (int shape = 0; shape < 16; ++shape) {
        Chip chip;
        chip.write_register(8, 0x10);
        chip.write_register(11, 3);  // 24 cycles a step
        chip.write_register(12, 0);
        chip.write_register(13, uint8_t(shape));
        chip.run(12);  // sample each step in its middle
        std::string seen;
        for (int cycle = 0; cycle < 3; ++cycle) {
            int levels[32];
            for (int step = 0; step < 32; ++step) {
                levels[step] = chip.channel_level(0);
                EXPECT_EQ(levels[step], chip.envelope_level());
                chip.run(24);
            }
            char kind = '?';
            bool down = true, up = true, low = true, high = true;
            for (int step = 0; step < 32; ++step) {
                down &= levels[step] == 31 - step;
                up &= levels[step] == step;
                low &= levels[step] == 0;
                high &= levels[step] == 31;
            }
            kind = down ? 'D' : up ? 'U' : low ? 'L' : high ? 'H' : '?';
            seen += kind;
        }
        EXPECT_EQ(seen, cycles[shape]) << "shape " << shape;
    }
}

TEST(Ym2149, EnvelopeRestartsOnEveryShapeWrite)
{
    Chip chip;
    chip.write_register(8, 0x10);
    chip.write_register(11, 10);
    chip.write_register(13, 0x0D);
    chip.run(80 * 20 + 40);
    EXPECT_EQ(chip.envelope_level(), 20);
    chip.write_register(13, 0x0D);
    EXPECT_EQ(chip.envelope_level(), 0);
    chip.run(80 * 40 + 40);
    EXPECT_EQ(chip.envelope_level(), 31);
    // An envelope nobody listens to keeps time all the same.
    chip.write_register(8, 0x0F);
    chip.write_register(13, 0x0C);
    chip.run(80 * 37 + 40);
    chip.write_register(8, 0x10);
    EXPECT_EQ(chip.envelope_level(), 5);
}

TEST(Ym2149, EnvelopeAsWaveform)
{
    Chip chip;
    chip.write_register(7, 0x3F);  // tone and noise off: the gate stays open
    chip.write_register(8, 0x10);
    chip.write_register(11, 10);
    chip.write_register(13, 0x0C);  // saw at 2 MHz / (256 x 10)
    std::vector<int16_t> out = render(chip, kRate);
    EXPECT_NEAR(signal_measure::frequency(out, kRate, 20000), 781.25, 0.8);
}

// Volume writes on channel A that make a 441 Hz square of full swing, the
// way digi replays drive the DAC.
double digi_square_rms(uint8_t mixer, int period)
{
    Chip chip;
    chip.write_register(0, uint8_t(period & 0xFF));
    chip.write_register(1, uint8_t(period >> 8));
    chip.write_register(7, mixer);
    std::vector<int16_t> out;
    for (int half = 0; half < 400; ++half) {
        chip.write_register(8, half % 2 ? 0 : 15);
        std::vector<int16_t> part = render(chip, 50);
        out.insert(out.end(), part.begin(), part.end());
    }
    return signal_measure::rms(out, 4000);
}

TEST(Ym2149, SwitchedOffToneOfPeriodZeroHalvesItsChannel)
{
    const double full = digi_square_rms(0x3F, 0x123);
    EXPECT_GT(full, 3000.0);
    struct Case {
        uint8_t mixer;
        int period;
        double share;
    };
    for (const Case& c : {Case{0x3F, 1, 1.0}, Case{0x3F, 0, 0.5}, Case{0x3E, 0, 0.5}, Case{0x3E, 1, 0.5},
                          Case{0x3F, 0x100, 1.0}})
        EXPECT_NEAR(digi_square_rms(c.mixer, c.period) / full, c.share, 0.02)
            << "mixer " << int(c.mixer) << " period " << c.period;
}

TEST(Ym2149, NoiseOnAndOff)
{
    auto roughness = [](uint8_t mixer, int noise_period) {
        Chip chip;
        chip.write_register(6, uint8_t(noise_period));
        chip.write_register(7, mixer);
        for (int ch = 0; ch < 3; ++ch)
            chip.write_register(8 + ch, 15);
        return signal_measure::roughness(render(chip, kRate / 2));
    };
    EXPECT_LT(roughness(0x3F, 1), 5.0);  // all off: only the DC fading
    for (uint8_t mixer : {0x37, 0x2F, 0x1F}) {
        EXPECT_GT(roughness(mixer, 1), 500.0) << int(mixer);
        EXPECT_GT(roughness(mixer, 1), 2 * roughness(mixer, 31)) << int(mixer);
    }
}

TEST(Ym2149, NoiseIsNotShortPeriodic)
{
    Chip chip;
    chip.write_register(6, 31);
    chip.write_register(7, 0x37);
    chip.write_register(8, 15);
    std::vector<int16_t> out = render(chip, kRate);
    for (size_t lag : {size_t(1) << 7, size_t(1) << 10, size_t(441), size_t(882)}) {
        double same = 0, energy = 0;
        for (size_t i = 4000; i + lag < out.size(); ++i) {
            same += double(out[i]) * out[i + lag];
            energy += double(out[i]) * out[i];
        }
        EXPECT_LT(std::abs(same / energy), 0.2) << "lag " << lag;
    }
}

TEST(Ym2149, ToneAndNoiseGateTogether)
{
    Chip chip;
    chip.write_register(0, 0);
    chip.write_register(1, 0x0F);  // 30.5 Hz: long half periods
    chip.write_register(6, 1);
    chip.write_register(7, 0x36);  // tone and noise on channel A
    chip.write_register(8, 15);
    std::vector<int16_t> out = render(chip, kRate);
    // While the tone is low the channel is silent, whatever the noise does.
    int quiet = 0, rough = 0;
    for (size_t i = 4000; i + 1 < out.size(); ++i) {
        int step = std::abs(out[i + 1] - out[i]);
        quiet += step < 20;
        rough += step > 500;
    }
    EXPECT_GT(quiet, 15000);
    EXPECT_GT(rough, 5000);
}

TEST(Ym2149, RenderingInPiecesGivesTheSameSamples)
{
    auto program = [](Chip& chip) {
        play_tone(chip, 0, 300);
        play_tone(chip, 1, 77);
        chip.write_register(7, 0x34);
        chip.write_register(10, 0x10);
        chip.write_register(11, 40);
        chip.write_register(13, 0x0E);
    };
    Chip whole;
    program(whole);
    std::vector<int16_t> reference = render(whole, 20000);

    Chip pieces;
    program(pieces);
    std::vector<int16_t> joined;
    for (int count : {1, 882, 7, 4096, 3000, 12014}) {
        std::vector<int16_t> part = render(pieces, count);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, reference);

    // Driven by cycles, as a machine does it, the chip gives the same samples.
    Chip cycles;
    program(cycles);
    std::vector<int16_t> read(20000);
    int got = 0;
    while (got < 20000) {
        cycles.run(1003);
        got += cycles.read_samples(read.data() + got, 20000 - got);
    }
    EXPECT_EQ(read, reference);
}

// Replays write every register each frame; a value written again (the
// envelope's shape aside, which restarts it) must leave the sound alone,
// the noise's timing too.
TEST(Ym2149, WritingARegisterItsValueAgainChangesNothing)
{
    auto program = [](Chip& chip) {
        play_tone(chip, 0, 300);
        play_tone(chip, 1, 77);
        chip.write_register(6, 5);
        chip.write_register(7, 0x24);  // tones A and B, noise on A and B
        chip.write_register(10, 0x10);
        chip.write_register(11, 40);
        chip.write_register(13, 0x0E);
    };
    Chip plain, rewritten;
    program(plain);
    program(rewritten);
    for (int frame = 0; frame < 50; ++frame) {
        for (int reg = 0; reg < 16; ++reg)
            if (reg != 13)
                rewritten.write_register(reg, rewritten.read_register(reg));
        ASSERT_EQ(render(rewritten, 882), render(plain, 882)) << frame;
    }
}

// A SID voice toggles a fixed volume to 0 and back thousands of times a
// second, which takes a short way through the chip. Passing through the
// envelope mode at the same instant takes the long way and must sound the
// same: each channel's tone keeps running, with noise on it or not.
TEST(Ym2149, VolumeToggledThroughZeroSoundsAsTheLongWay)
{
    for (int ch = 0; ch < 3; ++ch) {
        for (uint8_t noise : {0, 1}) {
            Chip short_way, long_way;
            for (Chip* chip : {&short_way, &long_way}) {
                play_tone(*chip, ch, 90 + 40 * ch);
                chip->write_register(6, 7);
                chip->write_register(7, uint8_t(0x3F & ~(1 << ch) & ~(noise << (ch + 3))));
            }
            for (int toggle = 0; toggle < 200; ++toggle) {
                const uint8_t volume = (toggle & 1) ? 0 : 12;
                short_way.write_register(8 + ch, volume);
                long_way.write_register(8 + ch, 0x10);
                long_way.write_register(8 + ch, volume);
                ASSERT_EQ(render(short_way, 11), render(long_way, 11)) << ch << " " << int(noise) << " " << toggle;
            }
        }
    }
}

// While a tone closes the only channel they drive, the noise and the envelope
// go on unheard. Once it opens, they sound as on a channel never closed: the
// two differ only by how the DC removal follows the tone's slow square.
TEST(Ym2149, NoiseAndEnvelopeGoOnWhileTheirToneIsLow)
{
    struct Case {
        uint8_t noise_off;  // mixer bit
        uint8_t volume;
        uint8_t shape;
    };
    for (Case c : {Case{0, 15, 0}, Case{0x08, 0x10, 0x0C}, Case{0, 0x10, 0x0E}, Case{0, 0x10, 0x0D}}) {
        Chip gated, open;
        for (Chip* chip : {&gated, &open}) {
            chip->write_register(0, 0xFF);
            chip->write_register(1, 0x0F);  // 30.5 Hz: 722.4 samples a half period, low first
            chip->write_register(6, 9);
            chip->write_register(8, c.volume);
            chip->write_register(11, 13);
            chip->write_register(13, c.shape);
        }
        gated.write_register(7, uint8_t(0x36 | c.noise_off));
        open.write_register(7, uint8_t(0x37 | c.noise_off));
        const std::vector<int16_t> a = render(gated, 3000), b = render(open, 3000);
        int worst = 0;
        for (size_t i = 760; i < 1420; ++i)  // the first high half, past the edges' taps
            worst = std::max(worst, std::abs((a[i + 1] - b[i + 1]) - (a[i] - b[i])));
        EXPECT_LT(worst, 20) << int(c.volume) << " " << int(c.shape);
    }
}

// Timer effects hand the chip a frame's writes at once; made inside its runs
// they must sound exactly as runs and writes in turn: fixed volumes alone,
// with the noise or the envelope running, at equal times, at the very end,
// and among writes that take the long way.
TEST(Ym2149, WritesWithinARunSoundAsWritesBetweenRuns)
{
    using ym2149::TimedWrite;
    struct Case {
        const char* what;
        uint8_t mixer;
        uint8_t volume_b;  // 0x10: the envelope
        std::vector<TimedWrite> (*frame)(int f);
        int period_a = 230;
        uint8_t shape = 0x0C;
        int period_b = 181;
    };
    const auto sid = [](int f) {
        std::vector<TimedWrite> w;
        for (uint32_t at = uint32_t(f * 37 % 300); at < 40000; at += 487)
            w.push_back({at, 8, uint8_t(w.size() % 2 ? 0 : 12)});
        return w;
    };
    const auto drums = [](int f) {
        std::vector<TimedWrite> w;
        for (uint32_t at = 0; at < 40000; at += 250) {
            w.push_back({at, 8, uint8_t((at / 250 * 7 + uint32_t(f)) % 16)});
            if (at % 1000 == 0)
                w.push_back({at, 10, uint8_t(at / 1000 % 3 ? 0 : 9)});
        }
        w.push_back({40000, 8, 5});
        return w;
    };
    // A digi replay on a switched-off tone of period 0, which gates it half the time.
    const auto digi = [](int f) {
        std::vector<TimedWrite> w = {{0, 0, 0}, {0, 1, 0}};
        for (uint32_t at = 0; at < 40000; at += 250)
            w.push_back({at, 8, uint8_t((at / 250 * 5 + uint32_t(f)) % 16)});
        return w;
    };
    const auto mixed = [](int f) {
        std::vector<TimedWrite> w = {{100, 8, 9}, {900, 7, uint8_t(f % 2 ? 0x38 : 0x30)}, {900, 8, 0}, {2000, 8, 15},
                                     {3000, 9, 0x10}, {3000, 13, 0x0A}, {5000, 9, 7}, {5001, 9, 0}, {9000, 8, 0x10},
                                     {9500, 8, 3}, {20000, 2, 40}, {39999, 10, 0}, {40000, 10, 11}};
        return w;
    };
    // Every generator's events fall on multiples of 8 cycles, and so do these.
    const auto dense = [](int f) {
        std::vector<TimedWrite> w;
        for (uint32_t at = uint32_t(f % 3) * 8; at < 40000; at += 8)
            w.push_back({at, uint8_t(at % 24 ? 8 : 10), uint8_t((at / 8 + uint32_t(f)) % 5 * 3)});
        return w;
    };
    const auto same_cycle = [](int f) {
        std::vector<TimedWrite> w = {{500, 10, 4}};
        for (uint32_t i = 0; i < 252; ++i)
            w.push_back({600 + 8 * i, 8, uint8_t(i % 3 * 4)});
        for (int i = 0; i < 300; ++i)
            w.push_back({uint32_t(3000 + f), 8, uint8_t(i % 2 ? 0 : 9 + f % 3)});
        w.push_back({3001 + uint32_t(f), 10, 0});
        return w;
    };
    for (const Case& c : {Case{"tones alone", 0x38, 12, sid}, Case{"noise on the voice", 0x30, 12, sid},
                          Case{"envelope on B", 0x38, 0x10, sid}, Case{"noise and envelope", 0x30, 0x10, sid},
                          Case{"drums", 0x20, 0x10, drums}, Case{"drums, tones alone", 0x38, 6, drums},
                          Case{"noise alone on the voice", 0x31, 12, sid},
                          Case{"digi on a tone switched off", 0x39, 12, digi},
                          Case{"digi on a tone switched off, envelope on B", 0x39, 0x10, digi},
                          Case{"long ways among them", 0x30, 0x10, mixed},
                          Case{"a tone of period 1 on the voice", 0x30, 0x10, sid, 1},
                          Case{"writes on the generators' cycles", 0x30, 0x10, dense},
                          Case{"writes on the generators' cycles, noise on two", 0x20, 0x10, dense, 3},
                          Case{"more writes at one cycle than a chunk takes", 0x30, 0x10, same_cycle},
                          Case{"an envelope that holds", 0x30, 0x10, sid, 230, 0x0D},
                          Case{"an envelope that holds, a fast tone", 0x38, 0x10, dense, 9, 0x09},
                          Case{"tone edges on the noise's events", 0x30, 12, sid, 64},
                          Case{"tone edges on the envelope's steps", 0x38, 0x10, sid, 230, 0x0C, 62}}) {
        Chip within, between;
        for (Chip* chip : {&within, &between}) {
            play_tone(*chip, 0, c.period_a);
            play_tone(*chip, 1, c.period_b);
            play_tone(*chip, 2, 97);
            chip->write_register(6, 8);
            chip->write_register(7, c.mixer);
            chip->write_register(9, c.volume_b);
            chip->write_register(11, 31);
            chip->write_register(13, c.shape);
        }
        for (int f = 0; f < 12; ++f) {
            const std::vector<TimedWrite> writes = c.frame(f);
            within.run_writes(writes.data(), int(writes.size()), 40000);
            uint32_t done = 0;
            for (const TimedWrite& w : writes) {
                between.run(w.at - done);
                done = w.at;
                between.write_register(w.reg, w.value);
            }
            between.run(40000 - done);
            ASSERT_EQ(within.samples_ready(), between.samples_ready()) << c.what;
            std::vector<int16_t> a(size_t(within.samples_ready())), b(a.size());
            within.read_samples(a.data(), int(a.size()));
            between.read_samples(b.data(), int(b.size()));
            ASSERT_EQ(a, b) << c.what << ", frame " << f;
            for (int reg = 0; reg < 16; ++reg)
                ASSERT_EQ(within.read_register(reg), between.read_register(reg)) << c.what;
        }
    }
}

TEST(Ym2149, RegistersKeepTheirBitsAndResetClears)
{
    Chip chip;
    for (int reg = 0; reg < 16; ++reg)
        chip.write_register(reg, 0xFF);
    const uint8_t expected[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                  0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
    for (int reg = 0; reg < 16; ++reg)
        EXPECT_EQ(chip.read_register(reg), expected[reg]) << reg;
    chip.write_register(16, 1);
    chip.write_register(-1, 1);
    EXPECT_EQ(chip.read_register(16), 0);
    chip.run(100000);
    chip.reset();
    EXPECT_EQ(chip.time(), 0u);
    EXPECT_EQ(chip.samples_ready(), 0);
    for (int reg = 0; reg < 16; ++reg)
        EXPECT_EQ(chip.read_register(reg), 0) << reg;
}

TEST(Ym2149, LongSilenceAndLongRuns)
{
    Chip chip;
    chip.run(2000000u * 30);
    EXPECT_EQ(chip.samples_ready(), kRate * 30);
    std::vector<int16_t> out(size_t(kRate) * 30, 1);
    EXPECT_EQ(chip.read_samples(out.data(), int(out.size())), kRate * 30);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
    play_tone(chip, 0, 284);
    std::vector<int16_t> tone = render(chip, kRate);
    EXPECT_NEAR(signal_measure::frequency(tone, kRate, 2000), 440.14, 0.5);
}

}  // namespace
