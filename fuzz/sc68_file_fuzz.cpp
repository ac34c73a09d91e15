// The sc68 file layer on any bytes, plain, gzip- or ICE-packed, and a short render
// of each track it accepts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/sc68plugin/api68.h"
#include "plugins/sc68plugin/sc68_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<sc68plugin::Sc68Disk> disk = sc68plugin::parse_sc68(std::vector<uint8_t>(data, data + size));
    if (!disk)
        return 0;
    static sc68plugin::api68_t* api = [] {
        static const sc68plugin::api68_init_t init{0, [](unsigned n) { return std::malloc(n); }, std::free, "./",
                                                   nullptr, 0, nullptr};
        return sc68plugin::api68_init(&init);
    }();
    const std::string path = fuzz::write_input(data, size, ".sc68");
    if (sc68plugin::api68_load_file(api, path.c_str()) != 0)
        return 0;
    std::vector<uint8_t> frames(4 * 256);
    for (int track = 1; track <= int(disk->tracks.size()) && track <= 2; track++)
        if (sc68plugin::api68_play(api, track) == 0)
            sc68plugin::api68_process(api, frames.data(), 256);
    sc68plugin::api68_close(api);
    return 0;
}
