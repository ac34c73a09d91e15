// tracker_render <file> [seconds] [runs]: starts the file through the first
// plug-in of the registry that plays it (from the file or from its bytes, as
// the plug-in takes it) and renders `seconds` of output (default 60) into
// memory, `runs` times (default 3). Prints the best wall time in ms and that
// time as a fraction of the music's real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "player/plugin.h"
#include "player/plugin_registry.h"

namespace {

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

// Milliseconds for one start and render; -1 when nothing plays the file.
double render_once(const char* path, const std::vector<uint8_t>& bytes, int seconds,
                   std::vector<uint8_t>& out)
{
    const auto begin = std::chrono::steady_clock::now();
    Plugin* plugin = start_song(path, bytes);
    if (!plugin)
        return -1;
    const size_t total = size_t(seconds) * plugin->frequency * plugin->channels * 2;
    out.resize(total + 32768);
    for (size_t at = 0; at < total;) {
        const int got = plugin->fill_buffer(out.data() + at, 32768);
        if (got <= 0)
            break;
        at += size_t(got);
    }
    plugin->close_song();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - begin;
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tracker_render <file> [seconds] [runs]\n");
        return 2;
    }
    const int seconds = argc > 2 ? atoi(argv[2]) : 60;
    const int runs = argc > 3 ? atoi(argv[3]) : 3;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plugins();
    std::vector<uint8_t> out;
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = render_once(argv[1], bytes, seconds, out);
        if (ms < 0) {
            fprintf(stderr, "tracker_render: nothing plays %s\n", argv[1]);
            return 1;
        }
        if (best < 0 || ms < best)
            best = ms;
    }
    printf("%.1f %.4f\n", best, best / (seconds * 1000.0));
    return 0;
}
