// "eagleplayer.conf" lookups: by a name taken from the input's first line.
#include <string>

#include "fuzz/fuzz_support.h"
#include "plugins/uadeplugin/eagleplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = text.substr(0, text.find('\n')).substr(0, 64);
    const std::string path = fuzz::write_input(data, size, ".conf");
    int flags = 0;
    uadeplugin::EpOptions options;
    uadeplugin::uade_get_eagleplayer(name, path.c_str(), &flags, &options);
    uadeplugin::uade_get_eagleplayer(name, path.c_str(), nullptr, nullptr);
    return 0;
}
