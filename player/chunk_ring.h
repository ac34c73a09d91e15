// A ring of equal chunks between one writer and one reader. No locking and no
// bound checks: the writer never writes more chunks than are free, the reader
// never reads more than are filled (the engine holds the audio lock for both).
#pragma once

#include <cstdint>
#include <vector>

class ChunkRing {
  public:
    enum ReadMode {
        kConsume = 0,        // copy each chunk and consume it
        kPeek = 1,           // copy without consuming
        kPeekAfterFirst = 2, // skip the first chunk, copy the next n - 1
    };

    // Allocates chunk_size * chunk_count bytes and empties the ring.
    void Init(int chunk_size, int chunk_count);
    void Reset();
    int FilledChunks() const;
    int FreeChunks() const;
    // Copies n chunks from src; returns n.
    int Write(const uint8_t* src, int n);
    // Walks n chunks from the oldest filled one (see ReadMode); returns n.
    int Read(uint8_t* dst, int n, ReadMode mode);

  private:
    std::vector<uint8_t> base_;
    int read_offset_ = 0;  // byte offset of the oldest filled chunk
    int write_offset_ = 0; // byte offset of the next chunk to fill
    int chunk_size_ = 0;
    int chunk_count_ = 0;
    int wrap_count_ = 0; // 1 when the writer has wrapped and the reader not yet
};
