// Archive reading for the lists and the song start: a small File_Extractor-style
// interface over libarchive.
//
// An open archive shows its members one at a time, in one stable order that is
// the same on every open (member numbers are stored in ".vpl" playlists):
// member 0 is current right after fex_open, fex_next moves on, fex_done tells
// when there are no more. Regular files and directory entries count as
// members (a directory's name ends in '/', its size is 0); links and other
// entries are skipped and take no number.
//
// Which archives open: ".zip", ".rar", ".7z" and ".gz" by extension (the file
// must then be of that kind); another of the archive extensions the browser
// lists (".lha", ".tgz", ...) never opens; any other name (such as ".rsn") is
// identified by its first bytes as zip, rar, 7z or gzip. A ".gz" file holds one
// member named after the archive without ".gz".
//
// Errors are texts with static lifetime (NULL for success); fex_err_str gives
// the text to show. No call ends the process. Main thread only; a handle is
// never shared between threads.
#pragma once

#include <cstdint>
#include <memory>

struct fex_t;
using fex_err_t = const char*;

// Opens the archive at path with its first member current. On failure *out is
// NULL and the error says why (cannot be opened, not a supported archive,
// damaged first header).
fex_err_t fex_open(fex_t** out, const char* path);
// Closes the archive; NULL is allowed.
void fex_close(fex_t* archive);

// True when the last member has been passed (or the archive has none).
bool fex_done(const fex_t* archive);
// Makes the next member current; a damaged header is an error, after which
// fex_done is true. Does nothing once fex_done is true.
fex_err_t fex_next(fex_t* archive);

// The current member's path inside the archive, '/'-separated; "" when done.
// Valid until the next fex_next or fex_close.
const char* fex_name(const fex_t* archive);
// Makes sure the current member's size is known. A ".gz" member is read out to
// measure it the first time; later opens of the unchanged file reuse that
// size. Call before fex_size.
fex_err_t fex_stat(fex_t* archive);
// The current member's size in bytes; -1 while it is not known yet.
int64_t fex_size(const fex_t* archive);
// Reads the next count bytes of the current member into out; fewer bytes left
// in the member is an error ("short read").
fex_err_t fex_read(fex_t* archive, void* out, int64_t count);

// Reads at most count bytes of the current member into out; *got receives the
// number read, 0 once the member's data is used up.
fex_err_t fex_read_some(fex_t* archive, void* out, int64_t count, int64_t* got);

// The text of an error; "" for NULL.
const char* fex_err_str(fex_err_t error);

// Closes the archive it holds when it goes out of scope.
struct FexCloser {
    void operator()(fex_t* archive) const { fex_close(archive); }
};
using FexHandle = std::unique_ptr<fex_t, FexCloser>;
