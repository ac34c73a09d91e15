#include "emu/amiga/hunk_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDestination = 0x1002;  // rounded up to 0x1004
constexpr uint32_t kMemory = 0x2000;
constexpr uint8_t kCanary = 0xA5;

std::vector<uint8_t> fixture(const char* name)
{
    std::ifstream in(std::string(VELMORA_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t be32(const std::vector<uint8_t>& m, uint32_t at)
{
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}

void put32(std::vector<uint8_t>& m, size_t at, uint32_t v)
{
    m[at] = uint8_t(v >> 24);
    m[at + 1] = uint8_t(v >> 16);
    m[at + 2] = uint8_t(v >> 8);
    m[at + 3] = uint8_t(v);
}

struct Result {
    bool ok;
    amiga::LoadedHunks loaded;
    std::string error;
    std::vector<uint8_t> memory;
};

Result load(const std::vector<uint8_t>& file, uint32_t room = kMemory,
            amiga::HunkLayout layout = amiga::HunkLayout::Packed)
{
    Result r;
    r.memory.assign(kMemory, kCanary);
    r.ok = amiga::load_hunks(file.data(), file.size(), r.memory.data(), room, kDestination, &r.loaded, &r.error,
                             layout);
    return r;
}

TEST(AmigaHunkLoader, LaysOutCodeDataAndBssAndRelocates)
{
    const std::vector<uint8_t> file = fixture("three_hunks.hunk");
    ASSERT_FALSE(file.empty());
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    const uint32_t code = 0x1004, data = code + 28, bss = data + 16;
    EXPECT_EQ(r.loaded.first, code);
    EXPECT_EQ(r.loaded.size, 28u + 16u + 64u);
    EXPECT_EQ(r.loaded.hunks, 3);
    // Code: lea table,a0 / move.l #buffer,d0 / move.l #buffer+8,d1 / rts / start, self+2.
    EXPECT_EQ(be32(r.memory, code + 2), data);
    EXPECT_EQ(be32(r.memory, code + 8), bss);
    EXPECT_EQ(be32(r.memory, code + 14), bss + 8);
    EXPECT_EQ(be32(r.memory, code + 20), code);
    EXPECT_EQ(be32(r.memory, code + 24), code + 0x16);
    // Data: a constant, then pointers into all three hunks.
    EXPECT_EQ(be32(r.memory, data), 0x12345678u);
    EXPECT_EQ(be32(r.memory, data + 4), code);
    EXPECT_EQ(be32(r.memory, data + 8), bss);
    EXPECT_EQ(be32(r.memory, data + 12), data);
    for (uint32_t i = 0; i < 64; i++)
        EXPECT_EQ(r.memory[bss + i], 0) << "BSS is cleared";
    for (uint32_t i = 0; i < code; i++)
        ASSERT_EQ(r.memory[i], kCanary) << i;
    for (uint32_t i = bss + 64; i < kMemory; i++)
        ASSERT_EQ(r.memory[i], kCanary) << i;
}

TEST(AmigaHunkLoader, SegmentListLinksEachHunkAfterItsSizeAndNext)
{
    const std::vector<uint8_t> file = fixture("three_hunks.hunk");
    ASSERT_FALSE(file.empty());
    const Result r = load(file, kMemory, amiga::HunkLayout::SegmentList);
    ASSERT_TRUE(r.ok) << r.error;
    const uint32_t code = 0x1004 + 8, data = code + 28 + 8, bss = data + 16 + 8;
    EXPECT_EQ(r.loaded.first, code);
    EXPECT_EQ(r.loaded.size, 28u + 16u + 64u + 3 * 8);
    EXPECT_EQ(r.loaded.needed, r.loaded.size);
    // Each hunk: its allocation size, then the BCPL pointer to the next hunk's link.
    EXPECT_EQ(be32(r.memory, code - 8), 28u + 8);
    EXPECT_EQ(be32(r.memory, code - 4), (data - 4) >> 2);
    EXPECT_EQ(be32(r.memory, data - 8), 16u + 8);
    EXPECT_EQ(be32(r.memory, data - 4), (bss - 4) >> 2);
    EXPECT_EQ(be32(r.memory, bss - 8), 64u + 8);
    EXPECT_EQ(be32(r.memory, bss - 4), 0u);
    // The relocations point at the moved hunks.
    EXPECT_EQ(be32(r.memory, code + 2), data);
    EXPECT_EQ(be32(r.memory, code + 8), bss);
    EXPECT_EQ(be32(r.memory, data + 4), code);
    for (uint32_t i = bss + 64; i < kMemory; i++)
        ASSERT_EQ(r.memory[i], kCanary) << i;

    // Too little room: refused, with the room it needs, and nothing written.
    const Result small = load(file, 0x1004 + 100, amiga::HunkLayout::SegmentList);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.loaded.needed, 28u + 16u + 64u + 3 * 8);
    for (uint8_t byte : small.memory)
        ASSERT_EQ(byte, kCanary);
}

TEST(AmigaHunkLoader, RefusesDamagedFiles)
{
    const std::vector<uint8_t> good = fixture("three_hunks.hunk");
    ASSERT_FALSE(good.empty());
    // Every truncation fails, except dropping the last hunk's end marker, which loaders accept.
    EXPECT_TRUE(load(std::vector<uint8_t>(good.begin(), good.end() - 4)).ok);
    for (size_t size = 0; size < good.size() - 4; size++) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(load(cut).ok) << size;
    }
    struct Case {
        size_t at;
        uint32_t value;
        const char* why;
    };
    // Offsets into the fixture: header, hunk table, code hunk, its RELOC32 block.
    for (Case c : {Case{0, 0x3F2, "not a hunk executable"}, Case{4, 1, "resident libraries are not supported"},
                   Case{12, 3, "bad hunk table"}, Case{20, 6, "hunk larger than its table entry"},
                   Case{0x20, 0x3FF, "unknown hunk type"}, Case{0x50, 28, "bad relocations"},
                   Case{0x4C, 3, "bad relocations"}, Case{0x5C, 7, "bad relocations"},
                   Case{0x78, 0x3E9, "missing hunk end"}}) {
        std::vector<uint8_t> bad = good;
        put32(bad, c.at, c.value);
        const Result r = load(bad);
        EXPECT_FALSE(r.ok) << c.at;
        EXPECT_EQ(r.error, c.why) << c.at;
    }
    const Result small = load(good, kDestination + 100);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.error, "hunks do not fit into memory");
    for (uint8_t byte : small.memory)
        ASSERT_EQ(byte, kCanary);
}

}  // namespace
