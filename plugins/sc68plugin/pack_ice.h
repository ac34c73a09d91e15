// Pack-Ice 2.x packed data, as Atari ST music often comes: "ICE!" (or the
// older "Ice!"), the packed size counting this 12-byte header and the
// unpacked size, both big-endian, then the packed stream. The stream is read
// backwards from its end and rebuilds the data from its end: runs of literal
// bytes between back-references, their counts, lengths and distances coded
// in a bit buffer that shares the stream with the literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sc68plugin {

// Larger unpacked sizes are refused.
constexpr size_t kIceMaxUnpacked = 16u << 20;

// Whether the bytes start with an ICE header.
bool is_ice(const uint8_t* data, size_t size);
// The unpacked data; nullopt, with a log line, for a header whose sizes do
// not fit the bytes or the cap, a stream that ends early, or a literal run
// or back-reference that reaches outside the data.
std::optional<std::vector<uint8_t>> unpack_ice(const uint8_t* data, size_t size);

}  // namespace sc68plugin
