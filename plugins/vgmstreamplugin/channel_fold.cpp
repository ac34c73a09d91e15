#include "plugins/vgmstreamplugin/channel_fold.h"

#include <cstring>

void fold_channels(const int16_t* in, int in_channels, int16_t* out, int out_channels, int frames)
{
    if (in_channels == out_channels) {
        memcpy(out, in, static_cast<size_t>(frames) * in_channels * sizeof(int16_t));
        return;
    }
    for (int f = 0; f < frames; ++f) {
        const int16_t* frame = in + static_cast<size_t>(f) * in_channels;
        if (out_channels == 1) {
            int32_t sum = 0;
            for (int c = 0; c < in_channels; ++c)
                sum += frame[c];
            out[f] = static_cast<int16_t>(sum / in_channels);
            continue;
        }
        int32_t side[2] = {0, 0};
        int count[2] = {0, 0};
        for (int c = 0; c < in_channels; ++c) {
            side[c & 1] += frame[c];
            ++count[c & 1];
        }
        int16_t left = static_cast<int16_t>(side[0] / count[0]);
        out[2 * f] = left;
        out[2 * f + 1] = count[1] ? static_cast<int16_t>(side[1] / count[1]) : left;
    }
}
