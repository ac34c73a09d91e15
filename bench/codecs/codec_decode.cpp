// codec_decode <file> [runs] [seconds]: decodes the whole file (or its first
// `seconds` of output) into memory through the first plug-in of the registry
// that plays it, from the file or from its bytes as the plug-in takes it,
// `runs` times (default 3), and prints the best CPU time of the process in
// milliseconds (start and decode; the registration is not timed) and the
// bytes produced.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "player/plugin.h"
#include "player/plugin_registry.h"

namespace {

// The registry's records, set up once before any timing.
const std::vector<Plugin*>& plugins()
{
    static const std::vector<Plugin*> records = [] {
        std::vector<Plugin*> list;
        for (PluginRegistration registration : default_plugin_registrations())
            if (Plugin* plugin = registration())
                list.push_back(plugin);
        return list;
    }();
    return records;
}

Plugin* start_song(const char* path, const std::vector<uint8_t>& bytes)
{
    for (Plugin* plugin : plugins()) {
        if (!plugin->can_handle(path))
            continue;
        const int rc = plugin->init_file
                           ? plugin->init_file(path)
                           : plugin->init_data(path, bytes.data(), static_cast<int>(bytes.size()));
        if (rc >= 0)
            return plugin;
    }
    return nullptr;
}

double cpu_ms()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// CPU milliseconds for one decode of the file, or of its first `seconds` of
// output when seconds > 0; -1 when nothing plays it.
double decode_once(const char* path, const std::vector<uint8_t>& bytes, int seconds,
                   std::vector<uint8_t>& out)
{
    const double begin = cpu_ms();
    Plugin* plugin = start_song(path, bytes);
    if (!plugin)
        return -1;
    const size_t limit =
        seconds > 0 ? size_t(seconds) * plugin->frequency * plugin->channels * 2 : SIZE_MAX;
    out.clear();
    std::vector<uint8_t> buf(32768);
    for (int got; out.size() < limit && (got = plugin->fill_buffer(buf.data(), 32768)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    if (plugin->close_song)
        plugin->close_song();
    return cpu_ms() - begin;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: codec_decode <file> [runs] [seconds]\n");
        return 2;
    }
    int runs = argc > 2 ? atoi(argv[2]) : 3;
    const int seconds = argc > 3 ? atoi(argv[3]) : 0;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plugins();
    std::vector<uint8_t> out;
    out.reserve(32u << 20);
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        double ms = decode_once(argv[1], bytes, seconds, out);
        if (ms < 0) {
            fprintf(stderr, "codec_decode: nothing plays %s\n", argv[1]);
            return 1;
        }
        if (best < 0 || ms < best)
            best = ms;
    }
    printf("%.1f %zu\n", best, out.size());
    return 0;
}
