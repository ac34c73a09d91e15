#include "plugins/sidplugin/sid_fingerprint.h"

#include "plugins/sidplugin/md5.h"

namespace sidplugin {

namespace {

// PSID header fields (big-endian words).
constexpr size_t kVersion = 4;
constexpr size_t kDataOffset = 6;
constexpr size_t kLoadAddress = 8;
constexpr size_t kInitAddress = 10;
constexpr size_t kPlayAddress = 12;
constexpr size_t kSongs = 14;
constexpr size_t kSpeed = 18;
constexpr size_t kFlags = 0x76;
constexpr size_t kVersion1HeaderSize = 0x76;
constexpr size_t kVersion2HeaderSize = 0x7C;

constexpr int kMaxSongs = 256;
constexpr uint8_t kSpeedCia = 60;
constexpr uint8_t kSpeedVbi = 0;
constexpr uint8_t kClockNtsc = 2;
constexpr unsigned kFlagPlaySidSpecific = 1 << 1;

unsigned read_be16(const uint8_t* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

uint32_t read_be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void update_le16(MD5Context* md5, unsigned value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    MD5Update(md5, bytes, 2);
}

}  // namespace

bool sid_fingerprint(const uint8_t* data, size_t size, uint8_t digest[16])
{
    if (size < kVersion1HeaderSize)
        return false;
    const unsigned version = read_be16(data + kVersion);
    const unsigned flags = version >= 2 && size >= kVersion2HeaderSize ? read_be16(data + kFlags) : 0;

    size_t c64_data = read_be16(data + kDataOffset);
    unsigned load = read_be16(data + kLoadAddress);
    if (load == 0) {
        // The load address is stored in front of the C64 data.
        if (c64_data + 2 > size)
            return false;
        load = data[c64_data] | unsigned(data[c64_data + 1]) << 8;
        c64_data += 2;
    }
    if (c64_data > size)
        return false;

    unsigned init = read_be16(data + kInitAddress);
    if (init == 0)
        init = load;
    unsigned songs = read_be16(data + kSongs);
    songs = songs < 1 ? 1 : songs > kMaxSongs ? kMaxSongs : songs;
    const uint32_t speed = read_be32(data + kSpeed);
    const bool speed_bits_repeat = version == 1 || (flags & kFlagPlaySidSpecific) != 0;

    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, data + c64_data, size - c64_data);
    update_le16(&md5, init);
    update_le16(&md5, read_be16(data + kPlayAddress));
    update_le16(&md5, songs);
    for (unsigned song = 0; song < songs; song++) {
        const unsigned bit = speed_bits_repeat ? song % 32 : (song < 31 ? song : 31);
        const uint8_t song_speed = (speed >> bit) & 1 ? kSpeedCia : kSpeedVbi;
        MD5Update(&md5, &song_speed, 1);
    }
    if (version >= 2 && ((flags >> 2) & 3) == kClockNtsc)
        MD5Update(&md5, &kClockNtsc, 1);
    MD5Final(digest, &md5);
    return true;
}

}  // namespace sidplugin
