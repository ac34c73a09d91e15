// A check of a BMP file's headers before SDL reads it: theme bitmaps come from
// the user, and SDL trusts what their headers say.
#pragma once

#include <string>

// True when the file at path is a BMP that SDL can read safely: "BM", a known
// info header (12, 40, 52, 56, 108 or 124 bytes) inside the file, a bit count
// of 1, 4, 8, 16, 24 or 32, no run-length compression, a palette of at most
// 2^bits colours and every pixel row inside the file. Otherwise false with the
// reason in *why.
bool bmp_file_valid(const char* path, std::string* why);
