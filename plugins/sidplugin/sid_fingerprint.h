// The MD5 keys of a tune in the song-length databases.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sidplugin {

// MD5 over the C64 data, the init and play addresses, the song count, each
// song's speed and the NTSC flag, as the older song-length database defines
// it ("Songlengths.txt"). `data` is the whole file. False when the file is
// shorter than its header says (there is nothing to hash).
bool sid_fingerprint(const uint8_t* data, size_t size, uint8_t digest[16]);

// MD5 of the whole file, the key of "Songlengths.md5".
void whole_file_md5(const uint8_t* data, size_t size, uint8_t digest[16]);

}  // namespace sidplugin
