#include "plugins/sidplugin/sid_fingerprint.h"

#include <md5.h>

#include <cstring>

#include "plugins/sidplugin/psid_header.h"

namespace sidplugin {

namespace {

constexpr unsigned kMaxSongs = 256;
constexpr uint8_t kSpeedCia = 60;
constexpr uint8_t kSpeedVbi = 0;
constexpr uint8_t kNtscByte = 2;

void update_le16(MD5_CTX* md5, unsigned value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    MD5Update(md5, bytes, 2);
}

}  // namespace

bool sid_fingerprint(const uint8_t* data, size_t size, uint8_t digest[16])
{
    if (size < psid::kVersion1Size)
        return false;
    const bool rsid = std::memcmp(data, "RSID", 4) == 0;
    const unsigned version = read_be16(data + psid::kVersion);
    const unsigned flags =
        version >= 2 && size >= psid::kVersion2Size ? read_be16(data + psid::kFlags) : 0;

    size_t c64_data = read_be16(data + psid::kDataOffset);
    unsigned load = read_be16(data + psid::kLoad);
    if (load == 0) {
        // The load address is stored in front of the C64 data.
        if (c64_data + 2 > size)
            return false;
        load = data[c64_data] | unsigned(data[c64_data + 1]) << 8;
        c64_data += 2;
    }
    if (c64_data > size)
        return false;

    // A BASIC tune is started by RUN, so its init address stays 0.
    const bool basic = rsid && (flags & psid::kFlagSecondBit) != 0;
    unsigned init = read_be16(data + psid::kInit);
    if (init == 0 && !basic)
        init = load;
    unsigned songs = read_be16(data + psid::kSongs);
    songs = songs < 1 ? 1 : songs > kMaxSongs ? kMaxSongs : songs;
    const uint32_t speed = read_be32(data + psid::kSpeed);
    const bool speed_bits_repeat = version == 1 || (!rsid && (flags & psid::kFlagSecondBit) != 0);
    // Sidplayer data plays at any clock, so its clock bits are not hashed.
    const bool ntsc = version >= 2 && (flags & psid::kFlagMus) == 0 &&
                      ((flags >> psid::kClockShift) & 3) == psid::kClockNtsc;

    MD5_CTX md5;
    MD5Init(&md5);
    MD5Update(&md5, data + c64_data, size - c64_data);
    update_le16(&md5, init);
    update_le16(&md5, read_be16(data + psid::kPlay));
    update_le16(&md5, songs);
    for (unsigned song = 0; song < songs; song++) {
        // Real C64 tunes time themselves: every song counts as CIA-timed.
        const unsigned bit = speed_bits_repeat ? song % 32 : (song < 31 ? song : 31);
        const uint8_t song_speed = rsid || (speed >> bit) & 1 ? kSpeedCia : kSpeedVbi;
        MD5Update(&md5, &song_speed, 1);
    }
    if (ntsc)
        MD5Update(&md5, &kNtscByte, 1);
    MD5Final(digest, &md5);
    return true;
}

void whole_file_md5(const uint8_t* data, size_t size, uint8_t digest[16])
{
    MD5_CTX md5;
    MD5Init(&md5);
    MD5Update(&md5, data, size);
    MD5Final(digest, &md5);
}

}  // namespace sidplugin
