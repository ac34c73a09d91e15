// Measurements on rendered mono samples, shared by the chip and YM tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace signal_measure {

// Frequency in Hz from the rising zero crossings of samples[from..],
// interpolated between samples; a crossing counts only after the signal was
// below -hysteresis (larger for waveforms that ring near zero). 0 when
// fewer than two crossings.
inline double frequency(const std::vector<int16_t>& samples, int rate, size_t from = 0, int hysteresis = 64)
{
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

// Mean size of the steps from sample to sample: large for noise and high
// tones, near 0 for silence and the slow fade of the DC filter.
inline double roughness(const std::vector<int16_t>& samples, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > samples.size())
        to = samples.size();
    double sum = 0;
    for (size_t i = from + 1; i < to; ++i)
        sum += std::abs(samples[i] - samples[i - 1]);
    return to > from + 1 ? sum / double(to - from - 1) : 0;
}

}  // namespace signal_measure
