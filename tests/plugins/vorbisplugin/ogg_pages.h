// Splits an Ogg file into pages and writes pages back with their checksum,
// so tests can build damaged streams from a real file.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ogg_pages {

struct Page {
    uint8_t header_type = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> segments;  // lacing values
    std::vector<uint8_t> body;
};

inline uint32_t read_le(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

inline std::vector<Page> split(const std::vector<uint8_t>& file)
{
    std::vector<Page> pages;
    size_t at = 0;
    while (at + 27 <= file.size() && memcmp(&file[at], "OggS", 4) == 0) {
        Page page;
        const uint8_t* h = &file[at];
        page.header_type = h[5];
        page.granule = static_cast<int64_t>(read_le(h + 6, 4) | (uint64_t{read_le(h + 10, 4)} << 32));
        page.serial = read_le(h + 14, 4);
        page.sequence = read_le(h + 18, 4);
        int count = h[26];
        page.segments.assign(h + 27, h + 27 + count);
        size_t body = 0;
        for (uint8_t lacing : page.segments)
            body += lacing;
        size_t start = at + 27 + count;
        page.body.assign(file.begin() + start, file.begin() + start + body);
        pages.push_back(page);
        at = start + body;
    }
    return pages;
}

inline uint32_t checksum(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0;
    for (uint8_t byte : bytes) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

inline void append(std::vector<uint8_t>& out, const Page& page)
{
    std::vector<uint8_t> bytes = {'O', 'g', 'g', 'S', 0, page.header_type};
    auto put = [&bytes](uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(static_cast<uint64_t>(page.granule), 8);
    put(page.serial, 4);
    put(page.sequence, 4);
    put(0, 4);
    bytes.push_back(static_cast<uint8_t>(page.segments.size()));
    bytes.insert(bytes.end(), page.segments.begin(), page.segments.end());
    bytes.insert(bytes.end(), page.body.begin(), page.body.end());
    uint32_t crc = checksum(bytes);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace ogg_pages
