#include "emu/atarist/memory_pool.h"

#include <algorithm>

namespace atarist {

void MemoryPool::reset(uint32_t begin, uint32_t end)
{
    blocks_.clear();
    begin = (begin + 1) & ~1u;
    if (end > begin)
        blocks_.push_back({begin, end - begin, false});
}

void MemoryPool::reserve(uint32_t start, uint32_t size)
{
    start &= ~1u;
    size = (size + 1) & ~1u;
    for (size_t i = 0; i < blocks_.size(); i++) {
        Block block = blocks_[i];
        if (block.used || start < block.start || uint64_t(start) + size > uint64_t(block.start) + block.size)
            continue;
        std::vector<Block> parts;
        if (start > block.start)
            parts.push_back({block.start, start - block.start, false});
        parts.push_back({start, size, true});
        const uint32_t end = start + size;
        if (end < block.start + block.size)
            parts.push_back({end, block.start + block.size - end, false});
        blocks_.erase(blocks_.begin() + long(i));
        blocks_.insert(blocks_.begin() + long(i), parts.begin(), parts.end());
        return;
    }
}

uint32_t MemoryPool::malloc(int32_t size)
{
    if (size < 0) {
        uint32_t largest = 0;
        for (const Block& block : blocks_)
            if (!block.used)
                largest = std::max(largest, block.size);
        return largest;
    }
    if (size == 0)
        return 0;
    const uint32_t wanted = (uint32_t(size) + 1) & ~1u;
    for (size_t i = blocks_.size(); i-- > 0;) {
        Block& block = blocks_[i];
        if (block.used || block.size < wanted)
            continue;
        block.size -= wanted;
        const Block taken{block.start + block.size, wanted, true};
        if (block.size == 0)
            blocks_[i] = taken;
        else
            blocks_.insert(blocks_.begin() + long(i) + 1, taken);
        return taken.start;
    }
    return 0;
}

std::vector<MemoryPool::Block>::iterator MemoryPool::used_block(uint32_t start)
{
    return std::find_if(blocks_.begin(), blocks_.end(),
                        [start](const Block& block) { return block.used && block.start == start; });
}

void MemoryPool::merge_free()
{
    for (size_t i = 1; i < blocks_.size();) {
        if (!blocks_[i - 1].used && !blocks_[i].used) {
            blocks_[i - 1].size += blocks_[i].size;
            blocks_.erase(blocks_.begin() + long(i));
        } else {
            i++;
        }
    }
}

uint32_t MemoryPool::mfree(uint32_t start)
{
    const auto block = used_block(start);
    if (block == blocks_.end())
        return kInvalidBlock;
    block->used = false;
    merge_free();
    return 0;
}

uint32_t MemoryPool::mshrink(uint32_t start, uint32_t size)
{
    const auto block = used_block(start);
    if (block == blocks_.end())
        return kInvalidBlock;
    size = (size + 1) & ~1u;
    if (size == 0)
        return mfree(start);
    if (size > block->size)
        return kGrowBlock;
    if (size == block->size)
        return 0;
    const Block rest{block->start + size, block->size - size, false};
    block->size = size;
    blocks_.insert(block + 1, rest);
    merge_free();
    return 0;
}

}  // namespace atarist
