// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sidplugin {

struct MD5Context {
    uint32_t state[4];   // chaining words A, B, C, D
    uint32_t bits[2];    // message length in bits, low word first
    uint8_t buffer[64];  // bytes of the block not yet transformed
};

void MD5Init(MD5Context* context);
// Any number of bytes, in any number of calls.
void MD5Update(MD5Context* context, const uint8_t* bytes, size_t length);
// Writes the 16-byte digest; the context must be initialised again before reuse.
void MD5Final(uint8_t digest[16], MD5Context* context);
// Mixes one 64-byte block into the four chaining words.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

}  // namespace sidplugin
