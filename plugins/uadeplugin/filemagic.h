// Amiga music content detection: names a module's format from its first
// bytes. The name is the player name under which "eagleplayer.conf" lists its
// player, "reject" (a WAV file), "packed" (must not be played) or empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace uadeplugin {

// The largest prefix of a file the detector looks at.
constexpr size_t kMagicBytes = 8192;

// buf holds the first bufsize bytes of a file of realfilesize bytes. Nothing
// at or past bufsize is read: such bytes count as zero, as if the caller had
// zero-filled an 8192-byte buffer.
std::string uade_filemagic(const uint8_t* buf, size_t bufsize, int64_t realfilesize);

// The size a Protracker-style module with this header (600 for 15 samples,
// 1084 for 31) must have, or -1.
int64_t modlentest(const uint8_t* buf, size_t bufsize, size_t header);

// Census of the effect commands in patterns 0 .. patterns - 1 starting at
// header: counts and largest arguments as the detector's rules read them.
struct EffectCensus {
    int counts[32] = {};
    int largest[32] = {};
};
void modparsing(const uint8_t* buf, size_t bufsize, size_t header, int patterns, EffectCensus* census);

}  // namespace uadeplugin
