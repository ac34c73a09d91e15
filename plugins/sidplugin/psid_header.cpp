#include "plugins/sidplugin/psid_header.h"

#include <cstring>

namespace sidplugin {

namespace {
constexpr size_t kC64Memory = 0x10000;
}

bool check_psid_header(const uint8_t* data, size_t size, PsidLayout* layout)
{
    if (!data || size < psid::kVersion1Size)
        return false;
    const bool rsid = std::memcmp(data + psid::kMagic, "RSID", 4) == 0;
    if (!rsid && std::memcmp(data + psid::kMagic, "PSID", 4) != 0)
        return false;
    const unsigned version = read_be16(data + psid::kVersion);
    if (version < (rsid ? 2u : 1u) || version > 4)
        return false;
    const size_t header_size = version == 1 ? psid::kVersion1Size : psid::kVersion2Size;
    size_t start = read_be16(data + psid::kDataOffset);
    if (size < header_size || start < header_size || start >= size)
        return false;
    unsigned load = read_be16(data + psid::kLoad);
    if (load == 0) {
        if (start + 2 >= size)
            return false;
        load = data[start] | unsigned(data[start + 1]) << 8;
        start += 2;
    }
    if (load + (size - start) > kC64Memory || read_be16(data + psid::kSongs) == 0)
        return false;
    *layout = {rsid, version, version >= 2 ? read_be16(data + psid::kFlags) : 0, start, load};
    return true;
}

}  // namespace sidplugin
