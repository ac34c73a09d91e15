#include "ui/bmp_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kFileHeader = 14;
constexpr int kCompressionNone = 0;
constexpr int kCompressionBitFields = 3;

uint32_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

bool read_whole(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    fclose(file);
    return true;
}

bool fail(std::string* why, const char* text)
{
    *why = text;
    return false;
}

} // namespace

bool bmp_file_valid(const char* path, std::string* why)
{
    std::vector<uint8_t> b;
    if (!read_whole(path, &b))
        return fail(why, "cannot be read");
    if (b.size() < kFileHeader + 12 || b[0] != 'B' || b[1] != 'M')
        return fail(why, "not a BMP file");
    const uint64_t pixel_offset = le32(b, 10);
    const uint32_t info_size = le32(b, 14);
    if (info_size != 12 && info_size != 40 && info_size != 52 && info_size != 56 &&
        info_size != 108 && info_size != 124)
        return fail(why, "unknown info header");
    if (kFileHeader + info_size > b.size())
        return fail(why, "info header past the end of the file");
    int64_t width, height;
    uint32_t bits, compression = kCompressionNone, colors = 0;
    if (info_size == 12) {
        width = le16(b, 18);
        height = static_cast<int16_t>(le16(b, 20));
        bits = le16(b, 24);
    } else {
        width = static_cast<int32_t>(le32(b, 18));
        height = static_cast<int32_t>(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
        colors = le32(b, 46);
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(why, "bit count not 1, 4, 8, 16, 24 or 32");
    if (compression != kCompressionNone &&
        !(compression == kCompressionBitFields && (bits == 16 || bits == 32)))
        return fail(why, "compressed pixels");
    if (width <= 0 || height == 0)
        return fail(why, "no pixels");
    if (bits <= 8 && colors > (1u << bits))
        return fail(why, "palette larger than the bit count allows");
    const uint64_t row_bytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(std::llabs(height));
    if (pixel_offset < kFileHeader + info_size || pixel_offset > b.size() ||
        row_bytes > b.size() || row_bytes * rows > b.size() - pixel_offset)
        return fail(why, "pixels past the end of the file");
    return true;
}
