// The key=value reader of ".settings" and the theme file: what Save writes
// from a loaded file loads back to the same store, so a second save writes
// the same bytes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string saved_text(const std::string& path)
{
    Config config;
    config.SetFilename(path);
    config.Load();
    config.Save();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input(data, size, ".cfg");
    const std::string first = saved_text(path);
    if (saved_text(path) != first)
        abort();
    return 0;
}
