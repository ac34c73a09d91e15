// The SID song-length database: the playing time of every subtune of a tune,
// keyed by an MD5. "Songlengths.md5" (current collections) is keyed by the MD5
// of the whole file, the older "Songlengths.txt" by the tune's fingerprint.
//
// Text format: a first line starting "[Database]", then lines of 32 hexadecimal
// digits, '=' and the times of the subtunes as m:ss (or m:ss.mmm, whose
// fraction is dropped), each optionally followed by attribute letters such
// as "(G)". Any other line (the "; /path" comments) is ignored. Loaded once
// on the main thread, read-only afterwards, so the audio thread may read it
// without a lock.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace sidplugin {

struct SongLengthEntry {
    uint32_t digest[4];    // word k holds digest bytes 4k..4k+3, the first most significant
    uint32_t list_offset;  // where the tune's items begin in the packed area
    uint32_t item_count;   // how many times its line lists
};

// Fills the digest words from the first 32 characters of line, which must be
// hexadecimal digits of either case. False when they are not.
bool parse_md5(const char* line, SongLengthEntry* entry);

// The four digest words of a 16-byte MD5 digest, as parse_md5 reads them.
void digest_words(const uint8_t digest[16], uint32_t words[4]);

// What a database's digests are taken over.
enum class SongLengthKey { Fingerprint, WholeFile };

class SongLengthDatabase {
public:
    // Replaces the contents with the database in `in`; false, leaving it
    // empty, when the first line is no "[Database]" header.
    bool Load(std::istream& in);
    // The first of "Songlengths.md5", "songlengths.md5", "Songlengths.txt"
    // and "songlengths.txt" in the working directory that opens; false
    // (empty) when none opens or its header is wrong.
    bool LoadFromWorkingDirectory();
    void Clear();

    size_t entry_count() const { return entries_.size(); }
    SongLengthKey key() const { return key_; }
    // The first entry in file order with these digest words; NULL when none.
    const SongLengthEntry* Find(const uint32_t words[4]) const;
    // Seconds of subtune (0-based) of entry, 0..65535; -1 when its line lists
    // fewer times.
    int Seconds(const SongLengthEntry& entry, int subtune) const;

private:
    void ParseTimes(const char* begin, const char* end, SongLengthEntry* entry);
    void AppendItem(uint32_t seconds);

    std::vector<SongLengthEntry> entries_;
    // Items of all entries in file order: 0..254 s in one byte, longer times
    // as 0xFF and the seconds in two bytes, high byte first.
    std::vector<uint8_t> packed_;
    SongLengthKey key_ = SongLengthKey::Fingerprint;
};

}  // namespace sidplugin
