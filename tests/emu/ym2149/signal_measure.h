// Measurements on rendered mono samples, shared by the chip and YM tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace signal_measure {

// Frequency in Hz from the rising zero crossings of samples[from..] (with a
// little hysteresis), interpolated between samples; 0 when fewer than two.
inline double frequency(const std::vector<int16_t>& samples, int rate, size_t from = 0)
{
    const int hysteresis = 64;
    bool low = false;
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < samples.size(); ++i) {
        int a = samples[i - 1], b = samples[i];
        if (b < -hysteresis)
            low = true;
        if (low && a < 0 && b >= 0) {
            double at = double(i - 1) + double(-a) / double(b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
            low = false;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

inline double rms(const std::vector<int16_t>& samples, size_t from = 0)
{
    double mean = 0;
    for (size_t i = from; i < samples.size(); ++i)
        mean += samples[i];
    mean /= double(samples.size() - from);
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(sum / double(samples.size() - from));
}

}  // namespace signal_measure
