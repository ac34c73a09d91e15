#include "plugins/aplugin/tick_span.h"

namespace aplugin {

int tick_span(float refresh_hz)
{
    constexpr int kLongestSpan = 60 * kEmulatorRate;
    if (!(refresh_hz > 0.0f))
        return kEmulatorRate;
    const float span = float(kEmulatorRate) / refresh_hz;
    if (span < 1.0f)
        return 1;
    if (span > float(kLongestSpan))
        return kLongestSpan;
    return static_cast<int>(span);
}

}  // namespace aplugin
