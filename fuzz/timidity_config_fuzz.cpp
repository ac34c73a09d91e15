// Our timidity.cfg reader: read the input as a configuration, then free it all.
#include "fuzz/fuzz_support.h"
#include "plugins/timidityplugin/timidity.h"
#include "plugins/timidityplugin/timidity_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input(data, size, ".cfg");
    read_config_file(path.c_str());
    mid_exit();
    return 0;
}
