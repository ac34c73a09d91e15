// Amiga content detection on any prefix of a file, with the file's size
// taken from the input too.
#include <cstdint>
#include <cstring>

#include "plugins/uadeplugin/filemagic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t claimed;
    std::memcpy(&claimed, data, 4);
    uadeplugin::uade_filemagic(data + 4, size - 4, int64_t(size - 4) + (claimed & 0xFFFF));
    return 0;
}
