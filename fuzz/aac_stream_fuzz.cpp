// The AAC plug-in on any file named ".aac": the tag skip, the ADTS scan and
// the raw stream's refills, fills and seeks must end.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/faadplugin/faadplugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plugin* plugin = faadplugin::get_plugin();
    if (plugin->init_file(fuzz::write_input(data, size, ".aac").c_str()) >= 0) {
        std::vector<uint8_t> buffer(32768);
        for (int i = 0; i < 64 && plugin->fill_buffer(buffer.data(), 8192) > 0; ++i) {
            if (i == 3)
                plugin->set_position(-2000, 0);
            if (i == 5)
                plugin->set_position(1000, 0);
        }
    }
    plugin->close_song();
    return 0;
}
