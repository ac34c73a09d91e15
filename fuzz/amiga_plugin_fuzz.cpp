// Any bytes as a Future Composer module (so named), as a TFMX song (mdat.*,
// with a smpl file beside it) when they start with "TFMX", as the ".nt"
// companion of a Startrekker AM module when they start with "ST1.", or (other odd
// sizes) as a Game Music Creator one, which only its name finds, through the
// Amiga plug-in: content detection, the player's check and load on the
// machine, and a moment of play. The plug-in refuses the song or plays it; the
// machine never touches host memory outside its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/uadeplugin/uadeplugin.h"

// The plug-in reads its data from the working folder; libFuzzer's paths
// are relative to the one it started in.
struct InRunFolder {
    std::string home = std::filesystem::current_path().string();
    bool entered = chdir(VELMORA_RUN_DIR) == 0;
    ~InRunFolder() { (void)!chdir(home.c_str()); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InRunFolder run;
    static Plugin* plugin = run.entered ? uadeplugin::get_plugin() : nullptr;
    static const std::string folder = "/tmp/velmora_amiga_plugin_fuzz_" + std::to_string(getpid());
    if (!plugin)
        return 0;
    if (mkdir(folder.c_str(), 0700) == 0) {
        std::atexit([] { std::filesystem::remove_all(folder); });
        const std::vector<char> samples(4096, 0x40);
        std::ofstream(folder + "/smpl.fuzz", std::ios::binary).write(samples.data(), std::streamsize(samples.size()));
        std::filesystem::copy_file(VELMORA_FIXTURES "/STAM.effects", folder + "/MOD.stam");
    }
    const bool tfmx = size >= 4 && std::memcmp(data, "TFMX", 4) == 0;
    const bool companion = size >= 4 && std::memcmp(data, "ST1.", 4) == 0;
    const std::string path = folder + (tfmx ? "/mdat.fuzz" : companion ? "/MOD.stam" : size % 2 ? "/GMC.fuzz" : "/FC.fuzz");
    const std::string written = companion ? path + ".nt" : path;
    std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (plugin->init_file(path.c_str()) == 0) {
        std::vector<uint8_t> buffer(8192);
        for (int take = 0; take < 4 && plugin->fill_buffer(buffer.data(), int(buffer.size())) > 0; take++) {
        }
    }
    plugin->close_song();
    return 0;
}
