// Division of the devices' 64-bit counts, in 32 bits when the count fits: the
// console's MIPS has no 64-bit divide, and its library call is slow.
#pragma once

#include <cstdint>

namespace atarist {

inline uint64_t divide(uint64_t n, uint32_t d)
{
    return n <= UINT32_MAX ? uint32_t(n) / d : n / d;
}

}  // namespace atarist
