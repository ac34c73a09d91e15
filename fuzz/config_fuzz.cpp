// The key=value reader of ".settings" and the theme file: load, save, load again.
#include "app/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Config config;
    config.SetFilename(fuzz::write_input(data, size, ".cfg"));
    config.Load();
    config.Save();
    config.Load();
    return 0;
}
