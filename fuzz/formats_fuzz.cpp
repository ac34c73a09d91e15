// "formats.db": each plug-in's section read from the same file.
#include "fuzz/fuzz_support.h"
#include "player/formats_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input(data, size, ".db");
    int found = 0;
    for (const char* section : {"[VGMSTREAM]", "[UADE]", "", "["}) {
        FormatsDatabase db;
        if (!db.Load(section, path.c_str()))
            continue;
        for (const std::string& entry : db.entries())
            found += db.Contains(entry.c_str());
        found += db.Contains("") + db.Contains("mod");
    }
    return found < 0;
}
