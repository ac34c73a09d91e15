#include "plugins/aplugin/tick_span.h"

namespace aplugin {

double tick_span(float refresh_hz)
{
    constexpr double kTimerChipHz = 1193182.0;
    constexpr double kShortestSpan = kEmulatorRate / kTimerChipHz;
    constexpr double kLongestSpan = 60.0 * kEmulatorRate;
    if (!(refresh_hz > 0.0f))
        return kEmulatorRate;
    const double span = kEmulatorRate / double(refresh_hz);
    if (span < kShortestSpan)
        return kShortestSpan;
    if (span > kLongestSpan)
        return kLongestSpan;
    return span;
}

int64_t TickClock::next(float refresh_hz)
{
    carried_ += tick_span(refresh_hz);
    const int64_t whole = int64_t(carried_);
    carried_ -= double(whole);
    return whole;
}

}  // namespace aplugin
