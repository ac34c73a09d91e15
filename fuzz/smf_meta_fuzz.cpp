// The scan of a Standard MIDI File for its text and copyright events.
#include <cstddef>
#include <cstdint>

#include "plugins/timidityplugin/smf_meta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SmfMeta meta = scan_smf_meta(data, size);
    for (size_t type : meta.copyright_types)
        if (type >= size || data[type] != 0x02)
            __builtin_trap();
    return 0;
}
