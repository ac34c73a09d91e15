/*
 * Fills every byte of a chunk with one number, its tag, so that lost, repeated, reordered or mixed
 * chunks show in what the ring returns. Chunk makes the tagged input, and Tags turns the output
 * back into a list of numbers. One test keeps its own count of filled chunks beside the ring
 * through uneven writes and reads, and the other checks that peeking removes nothing.
 */
#include "player/chunk_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four chunks of 16 bytes are few enough for a handful of writes to pass the end of the buffer.
constexpr int kSize = 16;
constexpr int kCount = 4;

std::vector<uint8_t> Chunk(uint8_t tag)
{
    return std::vector<uint8_t>(kSize, tag);
}

// The tag of each chunk in buf (all its bytes must carry it).
std::vector<int> Tags(const std::vector<uint8_t>& buf, int chunks)
{
    std::vector<int> tags;
    for (int c = 0; c < chunks; ++c) {
        const uint8_t tag = buf[static_cast<size_t>(c) * kSize];
        // A chunk with mixed bytes makes the whole result {-1}, which no real tag can equal, as
        // tags run from 0 to 255.
        for (int i = 0; i < kSize; ++i)
            if (buf[static_cast<size_t>(c) * kSize + i] != tag)
                return {-1};
        tags.push_back(tag);
    }
    return tags;
}

} // namespace

TEST(ChunkRing, FillsWrapsAndDrainsInOrder)
{
    ChunkRing ring;
    ring.Init(kSize, kCount);
    EXPECT_EQ(ring.FilledChunks(), 0);
    EXPECT_EQ(ring.FreeChunks(), kCount);

    // The pattern writes 19 chunks a round, 95 in five rounds, so the 8-bit tags never wrap and
    // each is unique.
    uint8_t next_tag = 1;
    uint8_t expected_tag = 1;
    std::vector<uint8_t> out(kSize * kCount);
    // Many rounds of uneven writes and reads cross the end of the buffer.
    const int pattern[][2] = {{3, 2}, {3, 3}, {4, 4}, {1, 0}, {3, 1}, {0, 3}, {2, 2}, {4, 4}};
    int filled = 0;
    for (int round = 0; round < 5; ++round) {
        for (const auto& step : pattern) {
            // Limits the step to what fits: the third finds one chunk filled, so its 4 writes
            // become 3. Reads are limited in the same way, down to a read of 0 chunks.
            const int writes = std::min(step[0], kCount - filled);
            for (int i = 0; i < writes; ++i)
                ASSERT_EQ(ring.Write(Chunk(next_tag++).data(), 1), 1);
            filled += writes;
            ASSERT_EQ(ring.FilledChunks(), filled);
            ASSERT_EQ(ring.FreeChunks(), kCount - filled);

            const int reads = std::min(step[1], filled);
            ASSERT_EQ(ring.Read(out.data(), reads, ChunkRing::kConsume), reads);
            for (int tag : Tags(out, reads))
                ASSERT_EQ(tag, expected_tag++);
            filled -= reads;
            ASSERT_EQ(ring.FilledChunks(), filled);
        }
    }
}

TEST(ChunkRing, PeekModesLeaveTheRingAlone)
{
    ChunkRing ring;
    ring.Init(kSize, kCount);
    std::vector<uint8_t> out(kSize * kCount);
    for (uint8_t tag = 1; tag <= 3; ++tag)
        ring.Write(Chunk(tag).data(), 1);
    ring.Read(out.data(), 2, ChunkRing::kConsume); // read position now at chunk 2
    for (uint8_t tag = 4; tag <= 6; ++tag)
        ring.Write(Chunk(tag).data(), 1); // wraps: 3, 4, 5, 6 are filled
    ASSERT_EQ(ring.FilledChunks(), 4);

    ring.Read(out.data(), 3, ChunkRing::kPeek);
    EXPECT_EQ(Tags(out, 3), (std::vector<int>{3, 4, 5}));
    // Skips the oldest chunk, 3, without consuming it. Only the first two chunks of the output are
    // compared.
    ring.Read(out.data(), 3, ChunkRing::kPeekAfterFirst);
    EXPECT_EQ(Tags(out, 2), (std::vector<int>{4, 5}));
    EXPECT_EQ(ring.FilledChunks(), 4);

    // Empties a ring that is full and has wrapped, without reading it out.
    ring.Reset();
    EXPECT_EQ(ring.FilledChunks(), 0);
    EXPECT_EQ(ring.FreeChunks(), kCount);
}
