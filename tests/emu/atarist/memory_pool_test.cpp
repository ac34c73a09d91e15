// GEMDOS memory: blocks from the top of the pool, given back and cut down.
#include "emu/atarist/memory_pool.h"

#include <gtest/gtest.h>

namespace {

using atarist::MemoryPool;

TEST(MemoryPool, MallocMfreeAndMshrinkKeepThePoolWhole)
{
    MemoryPool pool;
    pool.reset(0x20000, 0x100000);
    pool.reserve(0x20000, 0x1001);  // the music
    const uint32_t free = 0x100000 - 0x21002;
    EXPECT_EQ(pool.malloc(-1), free);
    EXPECT_EQ(pool.malloc(int32_t(free) + 2), 0u);
    const uint32_t a = pool.malloc(0x1000);
    EXPECT_EQ(a, 0x100000u - 0x1000);
    const uint32_t b = pool.malloc(0x101);  // rounded up to even
    EXPECT_EQ(b, a - 0x102);
    EXPECT_EQ(pool.malloc(-1), free - 0x1102);
    EXPECT_EQ(pool.mshrink(a, 0x2000), MemoryPool::kGrowBlock);
    EXPECT_EQ(pool.mshrink(a, 0x800), 0u);
    EXPECT_EQ(pool.mshrink(a + 2, 0x10), MemoryPool::kInvalidBlock);
    EXPECT_EQ(pool.mfree(b), 0u);
    EXPECT_EQ(pool.mfree(b), MemoryPool::kInvalidBlock);
    EXPECT_EQ(pool.malloc(-1), free - 0x1000);  // the tail cut off lies apart
    EXPECT_EQ(pool.mshrink(a, 0), 0u);  // gone
    EXPECT_EQ(pool.malloc(-1), free);
    EXPECT_EQ(pool.mshrink(0x20000, 0x100), 0u);  // the music's block gives its tail back
    EXPECT_EQ(pool.malloc(-1), 0x100000u - 0x20100);
    EXPECT_EQ(pool.malloc(0), 0u);
}

}  // namespace
