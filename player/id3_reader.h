// Song information from a file's ID3v2 tag, for the plug-ins that read it.
#pragma once

#include <string>

struct id3_tag;

// The text of frame `id` ("TIT2", "TRCK", "TALB", "TDRC", "TPE1", "TCON" or
// "COMM") as Latin-1; empty when the frame is missing or has no convertible
// text.
std::string id3_frame_text(const id3_tag* tag, const char* id);

// Fills up to `max` (>= 1) label/value pairs from index 0 of keys/values:
// Title (with the track before it) or File, Album (with the year), Artist,
// Genre, Comment. Returns the number of pairs filled.
int read_id3_info(const char* path, std::string* keys, std::string* values, int max);
