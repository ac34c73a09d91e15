// GEMDOS memory as TOS hands it out: one pool of RAM split into blocks that
// Malloc takes, Mfree gives back and Mshrink cuts down. Blocks start on even
// addresses; new ones are carved from the top of the highest free block that
// holds them, which keeps the RAM just after the loaded music free longest.
#pragma once

#include <cstdint>
#include <vector>

namespace atarist {

class MemoryPool {
  public:
    // GEMDOS error codes (as 32-bit results).
    static constexpr uint32_t kInvalidBlock = uint32_t(-40), kGrowBlock = uint32_t(-67);

    // The pool becomes [begin, end), all free.
    void reset(uint32_t begin, uint32_t end);
    // Marks [start, start + size) inside the pool as a block in use (the music).
    void reserve(uint32_t start, uint32_t size);
    // A new block of size bytes (rounded up to even), 0 when none is free;
    // a negative size asks for the largest free block's size.
    uint32_t malloc(int32_t size);
    // 0, or kInvalidBlock when start is no block in use.
    uint32_t mfree(uint32_t start);
    // The block at start keeps its first size bytes: 0, kInvalidBlock, or
    // kGrowBlock when size is larger than the block; size 0 frees it.
    uint32_t mshrink(uint32_t start, uint32_t size);

  private:
    struct Block {
        uint32_t start, size;
        bool used;
    };
    std::vector<Block>::iterator used_block(uint32_t start);
    void merge_free();

    std::vector<Block> blocks_;  // in address order, covering the pool
};

}  // namespace atarist
