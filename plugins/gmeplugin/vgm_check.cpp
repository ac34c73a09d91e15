#include "plugins/gmeplugin/vgm_check.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace gmeplugin {

namespace {

constexpr size_t kHeaderSize = 0x40;
constexpr size_t kVersionOffset = 0x08;
constexpr size_t kLoopOffset = 0x1C;
constexpr size_t kDataOffset = 0x34;
constexpr uint32_t kOldestVersion = 0x100;
constexpr uint32_t kNewestVersion = 0x172;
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
    {0x0C, 0x100, 250000, 8000000, "SN76489"},
    {0x10, 0x100, 500000, 16000000, "YM2413"},  // a YM2612 clock before 1.10
    {0x2C, 0x110, 500000, 16000000, "YM2612"},
};

bool fail(const char* why)
{
    fprintf(stderr, "gmeplugin:vgm_is_sound - %s\n", why);
    return false;
}

// The play state a walk over the commands carries.
struct Walk {
    size_t bank_size = 0;  // bytes of the last PCM data block
    uint64_t pcm = 0;      // next DAC read in it
    uint64_t waited = 0;   // samples of the walked commands
};

// Bytes of a command other than a data block, by its first byte.
size_t command_size(uint8_t command)
{
    if (command >= 0x30 && command <= 0x3F)
        return 2;
    if (command == 0x4F || command == 0x50)
        return 2;
    if ((command >= 0x40 && command <= 0x5F) || command == 0x61 || (command >= 0xA0 && command <= 0xBF))
        return 3;
    if (command >= 0xC0 && command <= 0xDF)
        return 4;
    if (command >= 0xE0)
        return 5;
    if (command == 0x68)
        return 12;
    const uint8_t kStreamSizes[] = {5, 5, 6, 11, 2, 5};  // 0x90..0x95
    if (command >= 0x90 && command <= 0x95)
        return kStreamSizes[command - 0x90];
    return 1;  // waits, and bytes no command starts with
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
