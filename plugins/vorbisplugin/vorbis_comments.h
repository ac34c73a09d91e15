// Vorbis comments (FIELD=value) to song information, shared by the Ogg
// Vorbis and FLAC plug-ins.
#pragma once

#include <cstddef>
#include <string>

namespace vorbis_comments {

// The values collected from one stream's comments; empty when absent.
struct CommentSlots {
    std::string title, performer, artist, album, genre, track;
    std::string description, copyright, date, version, location;
};

// Stores one comment of `length` bytes (not necessarily NUL-terminated) in
// its slot. The field name is matched ignoring case; an unknown field or an
// empty value is ignored; a later comment of a slot replaces an earlier one.
void add_comment(CommentSlots& slots, const char* text, size_t length);

// Fills up to five label/value pairs: a "Title" (or "File" with the base
// name of path), then the slots that fit, then "Format" with format last.
// Returns the number of pairs (2..5).
int build_info(const CommentSlots& slots, const char* path, const char* format,
               std::string* keys, std::string* values);

}  // namespace vorbis_comments
