#include "plugins/gmeplugin/vgm_check.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace gmeplugin {

namespace {

constexpr size_t kHeaderSize = 0x40;
constexpr size_t kVersionOffset = 0x08;
constexpr size_t kPsgClock = 0x0C;
constexpr size_t kYm2413Clock = 0x10;  // the YM2612's before version 1.10
constexpr size_t kLoopOffset = 0x1C;
constexpr size_t kYm2612Clock = 0x2C;
constexpr size_t kDataOffset = 0x34;
constexpr uint32_t kOldestVersion = 0x100;
constexpr uint32_t kNewestVersion = 0x172;
constexpr uint32_t kYm2612ClockVersion = 0x110;
constexpr uint32_t kDataOffsetVersion = 0x150;
constexpr uint8_t kPcmBlockType = 0x00;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A clock the library reads; it runs the chip at the raw value, flag bits
// and all, and its buffers fail far outside the chip's own range.
struct ChipClock {
    size_t offset;
    uint32_t since_version;
    uint32_t low, high;  // Hz
    const char* chip;
};
const ChipClock kClocks[] = {
    {kPsgClock, kOldestVersion, 250000, 8000000, "SN76489"},
    {kYm2413Clock, kOldestVersion, 500000, 8000000, "YM2413"},
    {kYm2612Clock, kYm2612ClockVersion, 500000, 8000000, "YM2612"},
};

bool fail(const char* why)
{
    fprintf(stderr, "gmeplugin:vgm_is_sound - %s\n", why);
    return false;
}

// The play state a walk over the commands carries, and whether the header
// clocks a YM2612 (the library crashes on writes to one it did not set up).
struct Walk {
    bool ym2612 = false;
    size_t bank_size = 0;  // bytes of the last PCM data block
    uint64_t pcm = 0;      // next DAC read in it
    uint64_t waited = 0;   // samples of the walked commands
};

// Bytes of a command other than a data block, by its first byte, as the
// library steps over them (which is what matters here: the walk must see
// the writes the library will make). For commands after version 1.50 that
// is by the high four bits alone, and differs from the format for 0x40..0x4E
// (one operand, not two), 0x64 (one, not three), 0x68 and 0x90..0x95 (none).
size_t command_size(uint8_t command)
{
    switch (command >> 4) {
    case 0x3:
    case 0x4:
        return 2;
    case 0x5:
        return command == 0x50 ? 2 : 3;
    case 0x6:
        return command == 0x61 ? 3 : command == 0x64 ? 2 : 1;
    case 0xA:
    case 0xB:
        return 3;
    case 0xC:
    case 0xD:
        return 4;
    case 0xE:
    case 0xF:
        return 5;
    default:
        return 1;  // waits, DAC writes, and bytes no command starts with
    }
}

// Port writes; the library also takes the second chip's (0xA2, 0xA3) for
// the first one's. Its DAC writes go elsewhere and are safe without a clock.
bool writes_ym2612(uint8_t command)
{
    return command == 0x52 || command == 0x53 || command == 0xA2 || command == 0xA3;
}

// Walks the commands from `at` to the end command or the end of the image.
bool walk_commands(const uint8_t* data, size_t size, size_t at, Walk& walk)
{
    while (at < size) {
        const uint8_t command = data[at];
        if (command == 0x66)
            return true;
        if (command == 0x67) {  // 0x67 0x66 type size32 bytes
            if (size - at < 7)
                return true;
            const uint32_t block = le32(data + at + 3);
            if (block > size - at - 7)
                return true;
            if (data[at + 2] == kPcmBlockType) {
                walk.bank_size = block;
                walk.pcm = 0;
            }
            at += 7 + size_t(block);
            continue;
        }
        const size_t length = command_size(command);
        if (size - at < length)
            return true;
        if (writes_ym2612(command) && !walk.ym2612)
            return fail("YM2612 write without a YM2612 clock");
        if (command == 0x61)
            walk.waited += data[at + 1] | data[at + 2] << 8;
        else if (command == 0x62)
            walk.waited += 735;
        else if (command == 0x63)
            walk.waited += 882;
        else if (command >= 0x70 && command <= 0x7F)
            walk.waited += (command & 0x0F) + 1;
        else if (command >= 0x80 && command <= 0x8F) {
            walk.waited += command & 0x0F;
            if (walk.pcm >= walk.bank_size)
                return fail("DAC read outside the PCM data");
            walk.pcm++;
        } else if (command == 0xE0) {
            walk.pcm = le32(data + at + 1);
            if (walk.pcm > walk.bank_size)
                return fail("PCM seek outside the PCM data");
        }
        at += length;
    }
    return true;
}

}  // namespace

bool vgm_is_sound(const uint8_t* data, size_t size)
{
    if (size <= kHeaderSize)
        return fail("file shorter than its header");
    const uint32_t version = le32(data + kVersionOffset);
    if (version < kOldestVersion || version > kNewestVersion)
        return fail("unknown version");
    for (const ChipClock& clock : kClocks) {
        const uint32_t hz = le32(data + clock.offset);
        if (version >= clock.since_version && hz != 0 && (hz < clock.low || hz > clock.high)) {
            fprintf(stderr, "gmeplugin:vgm_is_sound - %s clock %u Hz\n", clock.chip, hz);
            return false;
        }
    }
    uint64_t start = kHeaderSize;
    if (version >= kDataOffsetVersion && le32(data + kDataOffset) != 0)
        start = kDataOffset + uint64_t(le32(data + kDataOffset));
    if (start < kHeaderSize || start >= size)
        return fail("data offset outside the file");
    uint64_t loop = 0;
    if (le32(data + kLoopOffset) != 0) {
        loop = kLoopOffset + uint64_t(le32(data + kLoopOffset));
        if (loop < start || loop >= size)
            return fail("loop offset outside the data");
    }

    Walk walk;
    walk.ym2612 = le32(data + (version >= kYm2612ClockVersion ? kYm2612Clock : kYm2413Clock)) != 0;
    if (!walk_commands(data, size, size_t(start), walk))
        return false;
    if (loop != 0) {
        // Once more through the loop, as playback goes on.
        walk.waited = 0;
        if (!walk_commands(data, size, size_t(loop), walk))
            return false;
        if (walk.waited == 0)
            return fail("loop that never advances time");
    }
    return true;
}

bool vgm_file_is_sound(const char* path)
{
    gzFile file = gzopen(path, "rb");
    if (!file)
        return fail("file cannot be read");
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0 && bytes.size() <= kMaxVgmBytes)
        bytes.insert(bytes.end(), chunk, chunk + got);
    gzclose(file);
    if (got < 0)
        return fail("file cannot be inflated");
    if (bytes.size() > kMaxVgmBytes)
        return fail("file too large");
    return vgm_is_sound(bytes.data(), bytes.size());
}

}  // namespace gmeplugin
