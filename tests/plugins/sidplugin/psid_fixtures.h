// Reading the committed PSID fixtures and editing their header fields.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";

inline std::vector<uint8_t> read_fixture(const std::string& name)
{
    std::ifstream in(kFixtures + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// PSID header words are big-endian.
inline void set_be16(std::vector<uint8_t>& file, size_t offset, unsigned value)
{
    file[offset] = uint8_t(value >> 8);
    file[offset + 1] = uint8_t(value);
}

inline void set_be32(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    set_be16(file, offset, value >> 16);
    set_be16(file, offset + 2, value & 0xFFFF);
}

namespace psid {
constexpr size_t kVersion = 4, kDataOffset = 6, kLoad = 8, kInit = 10, kPlay = 12, kSongs = 14,
                 kStartSong = 16, kSpeed = 18, kFlags = 0x76;
}

// The same tune with a version 2 header (flags as given) in front of its data.
inline std::vector<uint8_t> as_version2(std::vector<uint8_t> v1, unsigned flags)
{
    set_be16(v1, psid::kVersion, 2);
    set_be16(v1, psid::kDataOffset, 0x7C);
    const uint8_t extra[6] = {uint8_t(flags >> 8), uint8_t(flags), 0, 0, 0, 0};
    v1.insert(v1.begin() + 0x76, extra, extra + 6);
    return v1;
}
