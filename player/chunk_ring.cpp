/*
 * Moves whole chunks through one block of bytes with a read and a write offset, each going back to
 * 0 at the end. Equal offsets can mean empty or full, and wrap_count_ tells which. Init has to
 * come first, since the counts divide by the chunk size.
 */
#include "player/chunk_ring.h"

#include <cstring>

void ChunkRing::Init(int chunk_size, int chunk_count)
{
    chunk_size_ = chunk_size;
    chunk_count_ = chunk_count;
    base_.assign(static_cast<size_t>(chunk_size) * chunk_count, 0);
    Reset();
}

void ChunkRing::Reset()
{
    read_offset_ = write_offset_ = 0;
    wrap_count_ = 0;
}

int ChunkRing::FilledChunks() const
{
    if (read_offset_ == write_offset_)
        return wrap_count_ ? chunk_count_ : 0;
    // With 4 chunks of 100 bytes, reading at 300 and writing at 100 gives -200, plus 400 is 200:
    // two chunks.
    int filled = write_offset_ - read_offset_;
    if (filled < 0)
        filled += chunk_size_ * chunk_count_;
    return filled / chunk_size_;
}

int ChunkRing::FreeChunks() const
{
    return chunk_count_ - FilledChunks();
}

int ChunkRing::Write(const uint8_t* src, int n)
{
    const int total = chunk_size_ * chunk_count_;
    for (int i = 0; i < n; ++i) {
        memcpy(&base_[write_offset_], src + static_cast<size_t>(i) * chunk_size_, chunk_size_);
        write_offset_ += chunk_size_;
        if (write_offset_ == total) {
            write_offset_ = 0;
            ++wrap_count_;
        }
    }
    return n;
}

int ChunkRing::Read(uint8_t* dst, int n, ReadMode mode)
{
    const int total = chunk_size_ * chunk_count_;
    // A local copy, so that peeking leaves the ring as it was.
    int offset = read_offset_;
    for (int i = 0; i < n; ++i) {
        if (mode == kConsume || mode == kPeek)
            memcpy(dst + static_cast<size_t>(i) * chunk_size_, &base_[offset], chunk_size_);
        else if (i > 0)
            memcpy(dst + static_cast<size_t>(i - 1) * chunk_size_, &base_[offset], chunk_size_);
        offset += chunk_size_;
        if (offset == total) {
            offset = 0;
            if (mode == kConsume)
                --wrap_count_;
        }
        if (mode == kConsume)
            read_offset_ = offset;
    }
    return n;
}
