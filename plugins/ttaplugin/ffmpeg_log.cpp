#include "plugins/ttaplugin/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Set on the main thread; FFmpeg also logs from the audio thread's decoding.
std::atomic<const char*> log_prefix{"ffmpeg"};

void log_line(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == '\n')
        text[--n] = '\0';
    if (n == 0)
        return;
    const AVClass* component = context ? *static_cast<const AVClass* const*>(context) : nullptr;
    if (component && component->item_name)
        fprintf(stderr, "%s:ffmpeg - %s: %s\n", log_prefix.load(), component->item_name(context), text);
    else
        fprintf(stderr, "%s:ffmpeg - %s\n", log_prefix.load(), text);
}

}  // namespace

void route_ffmpeg_log(const char* prefix)
{
    static const bool installed = (av_log_set_callback(log_line), true);
    (void)installed;
    log_prefix = prefix;
}
