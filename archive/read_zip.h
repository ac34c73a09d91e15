// Reading one archive member into memory, and the error check that goes with
// every fex_* call. Neither ends the process on an error.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/fex.h"

// Returns true when error is success (NULL). Otherwise logs "Error: %s\n" with
// fex_err_str (error) to the standard error stream and returns false.
bool check_fex_error(fex_err_t error);

// Reads the first size bytes of member number index (0 = first) of the archive
// at path into buf, which has room for size bytes. Logs
// "read_zip: %s [%d / %d]\n" (member name, size, member size). Returns size, or
// -1 after logging "Error: %s\n" when the archive cannot be opened, has no such
// member or holds fewer than size bytes in it.
int64_t read_zip(uint8_t* buf, const char* path, int64_t size, int index);

// The most bytes of one member read into memory (a song, a track list).
constexpr int64_t kMaxMemberBytes = int64_t{64} << 20;

// Reads member number index of the archive at path whole into *data. The
// buffer grows with the bytes actually decompressed, whatever size the archive
// claims. Logs "read_zip: %s [%d / %d]\n" (member name, bytes read, stated
// size). False, after logging "Error: %s\n", when the archive cannot be
// opened, has no such member, is damaged, or the member holds more than
// kMaxMemberBytes.
bool read_zip_member(const char* path, int index, std::vector<uint8_t>* data);
