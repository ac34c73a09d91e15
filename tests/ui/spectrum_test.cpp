// compute_spectrum against a double-precision DFT and its exact values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ui/spectrum.h"
#include "ui/spectrum_program.h"

namespace {

// Sums every bin directly from the definition, slow but simple enough to serve as the yardstick.
// It returns bins 0 to n/2 inclusive, the n/2 + 1 values that compute_spectrum also writes.
std::vector<double> dft_powers(const std::vector<int16_t>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<double> power(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            // A full turn repeats after n steps, so k * t is reduced modulo n to keep the angle
            // below 2 * pi and its rounding error small. With n = 1024, k = 3 and t = 500, 1500
            // becomes 476.
            const double a = 2 * M_PI * (static_cast<long>(k) * t % n) / n;
            re += x[t] * cos(a);
            im -= x[t] * sin(a);
        }
        re /= n;
        im /= n;
        // Brings the power to compute_spectrum's scale. A constant 8000 gives 8000 * 8000 / 4096 =
        // 15625, the exact value expected further down.
        power[k] = (re * re + im * im) / 4096.0;
    }
    return power;
}

// Takes its input by value because compute_spectrum receives a writable pointer; the caller's
// samples stay intact for comparison. The output is prefilled with -1, which no power can be, so a
// bin left unwritten stands out.
std::vector<int16_t> run(std::vector<int16_t> x) {
    std::vector<int16_t> out(x.size() / 2 + 1, -1);
    EXPECT_EQ(compute_spectrum(x.data(), out.data(), static_cast<int>(x.size())), 0);
    return out;
}

TEST(Spectrum, OperationListsHaveTheirSizesAndOrder) {
    EXPECT_EQ(spectrum_program(1024).size(), 12039u);
    EXPECT_EQ(spectrum_program(2048).size(), 26631u);
    EXPECT_EQ(spectrum_program(4096).size(), 58375u);
    EXPECT_TRUE(spectrum_program(512).empty());

    // Opcodes of the 1024-point list in order, run-length encoded.
    const std::vector<uint16_t>& p = spectrum_program(1024);
    // Words taken by each operation, indexed by opcode. They tie the counts below to the list
    // size: 341 * 2 + 341 * 3 + 170 * 4 + 541 * 15 + 1 + 2 * 2 + 511 * 3 + 1 = 12039.
    const int length[8] = {1, 1, 2, 3, 4, 15, 2, 3};
    std::vector<std::pair<int, int>> runs;
    int pairs = 0, l = 0, eighth = 0, twiddle = 0;
    for (size_t i = 0; i < p.size();) {
        // The opcode sits in the top three bits of an operation's first word.
        const int op = p[i] >> 13;
        // Opcodes 3, 4 and 5 may alternate, so they share one run, which keeps the opcode that
        // opened it. That is why only the count of that run is checked.
        if (runs.empty() || (runs.back().first != op && !(op >= 3 && op <= 5 && runs.back().first >= 3 &&
                                                          runs.back().first <= 5))) {
            runs.push_back({op, 0});
        }
        ++runs.back().second;
        pairs += op == 2;
        l += op == 3;
        eighth += op == 4;
        twiddle += op == 5;
        // Steps over the operands. A wrong length would read an operand as an opcode and upset
        // every later count.
        i += length[op];
        if (op == 0) break;
    }
    EXPECT_EQ(pairs, 341);
    EXPECT_EQ(l, 341);
    EXPECT_EQ(eighth, 170);
    EXPECT_EQ(twiddle, 541);
    // Pairs, then the other butterflies, one halving, the powers, the end.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0], std::make_pair(2, 341));
    EXPECT_EQ(runs[1].second, 341 + 170 + 541);
    EXPECT_EQ(runs[2], std::make_pair(1, 1));
    // The first and last bins are handled one by one and the 511 between them by another opcode,
    // together the 513 outputs of a 1024-point transform.
    EXPECT_EQ(runs[3], std::make_pair(6, 1));
    EXPECT_EQ(runs[4], std::make_pair(7, 511));
    EXPECT_EQ(runs[5], std::make_pair(6, 1));
    EXPECT_EQ(runs[6], std::make_pair(0, 1));
}

TEST(Spectrum, UnsupportedSizesTouchNothing) {
    // Zero, powers of two on either side of the supported range, and 1000, which is no power of
    // two. The buffers hold 16384 values, enough for the largest size, so a wrongly accepted size
    // shows up as changed contents.
    for (int n : {0, 512, 1000, 8192, 16384}) {
        std::vector<int16_t> samples(16384, 123), out(16384, 7);
        EXPECT_EQ(compute_spectrum(samples.data(), out.data(), n), 1) << n;
        EXPECT_EQ(samples, std::vector<int16_t>(16384, 123));
        EXPECT_EQ(out, std::vector<int16_t>(16384, 7));
    }
}

TEST(Spectrum, ExactValues) {
    EXPECT_EQ(run(std::vector<int16_t>(1024, 0)), std::vector<int16_t>(513, 0));

    std::vector<int16_t> cosine(1024);
    for (int t = 0; t < 1024; ++t) cosine[t] = static_cast<int16_t>(std::lround(8000 * cos(2 * M_PI * 100 * t / 1024)));
    std::vector<int16_t> expected(513, 0);
    // Exact arithmetic gives (8000 / 2)^2 / 4096 = 3906.25, because a cosine splits its amplitude
    // between two mirrored bins. The fixed-point result is 3904, with nothing leaking into other
    // bins.
    expected[100] = 3904;
    EXPECT_EQ(run(cosine), expected);

    expected.assign(513, 0);
    expected[0] = 15625;
    EXPECT_EQ(run(std::vector<int16_t>(1024, 8000)), expected);
}

// Only the first bins are written, each as the whole transform gives it.
TEST(Spectrum, TheFirstBinsOnly) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> value(-20000, 20000);
    for (int n : {1024, 4096}) {
        std::vector<int16_t> x(n);
        for (int16_t& v : x) v = static_cast<int16_t>(value(random));
        const std::vector<int16_t> whole = run(x);
        for (int bins : {0, 1, 158, n / 2, n / 2 + 1}) {
            std::vector<int16_t> samples = x, out(n / 2 + 1, -1);
            ASSERT_EQ(compute_spectrum(samples.data(), out.data(), n, bins), 0);
            for (int k = 0; k <= n / 2; ++k)
                EXPECT_EQ(out[k], k < bins ? whole[k] : -1) << n << " " << bins << " " << k;
        }
    }
}

TEST(Spectrum, LoudPowersSaturate) {
    // 32000 * 32000 / 4096 is 250000, far beyond 16 bits, so the result has to stop at 32767.
    EXPECT_EQ(run(std::vector<int16_t>(2048, 32000))[0], 32767);
    std::vector<int16_t> cosine(1024);
    for (int t = 0; t < 1024; ++t) cosine[t] = static_cast<int16_t>(std::lround(30000 * cos(2 * M_PI * 50 * t / 1024)));
    const std::vector<int16_t> out = run(cosine);
    EXPECT_EQ(out[50], 32767);
    // A power that wrapped round instead of saturating could turn up as a negative number.
    for (int16_t v : out) EXPECT_GE(v, 0);
}

TEST(Spectrum, MatchesDoublePrecisionDft) {
    // A fixed seed keeps the signals the same from run to run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int n : {1024, 2048, 4096}) {
        for (int trial = 0; trial < 2; ++trial) {
            // A few loud partials at random bins and phases over a noise floor.
            std::vector<double> signal(n, 0.0);
            std::uniform_int_distribution<int> bin(0, n / 2);
            std::uniform_real_distribution<double> phase(0, 2 * M_PI), noise(-1500, 1500);
            for (int k = 0; k < 6; ++k) {
                const int b = bin(random);
                // The amplitudes run from 2000 to 6000 and add up to 24000. With 1500 of noise the
                // peak is at most 25500, so the conversion to 16 bits cannot overflow.
                const double amplitude = 2000 + 800 * k, p = phase(random);
                for (int t = 0; t < n; ++t) signal[t] += amplitude * cos(2 * M_PI * b * t / n + p);
            }
            std::vector<int16_t> x(n);
            for (int t = 0; t < n; ++t) x[t] = static_cast<int16_t>(std::lround(signal[t] + noise(random)));
            const std::vector<double> want = dft_powers(x);
            const std::vector<int16_t> got = run(x);
            double worst = 0;
            for (int k = 0; k <= n / 2; ++k) {
                // Compared as amplitudes: fixed-point error grows with the value's size only slowly.
                worst = std::max(worst, std::fabs(std::sqrt(static_cast<double>(got[k])) - std::sqrt(want[k])));
            }
            // A square root of 1 stands for a magnitude of 64 in the averaged transform, since 64
            // * 64 = 4096.
            EXPECT_LT(worst, 1.0) << "n=" << n;
        }
    }
}

}  // namespace
