// A SID file through the header check, both fingerprints and the plug-in's
// start, subtune change and first fills.
#include <cstdint>

#include "plugins/sidplugin/psid_header.h"
#include "plugins/sidplugin/sid_fingerprint.h"
#include "plugins/sidplugin/sidplugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t digest[16];
    sidplugin::sid_fingerprint(data, size, digest);
    sidplugin::whole_file_md5(data, size, digest);
    static Plugin* plugin = sidplugin::get_plugin();
    if (plugin->init_data("fuzz.sid", data, int(size)) == 0) {
        uint8_t chunk[2048];
        plugin->fill_buffer(chunk, sizeof chunk);
        plugin->set_position(0, plugin->subtunes - 1);
        plugin->fill_buffer(chunk, sizeof chunk);
    }
    return 0;
}
