#include "plugins/sidplugin/song_lengths.h"

#include <fstream>
#include <string>

namespace sidplugin {

namespace {

constexpr uint8_t kLongItem = 0xFF;
constexpr uint32_t kMaxSeconds = 0xFFFF;
constexpr int kDigestDigits = 32;

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A decimal number after optional white space, within [p, end); saturates
// instead of overflowing.
uint32_t read_decimal(const char* p, const char* end)
{
    while (p < end && is_space(*p))
        p++;
    uint32_t value = 0;
    for (; p < end && is_digit(*p); p++)
        value = value > kMaxSeconds ? value : value * 10 + uint32_t(*p - '0');
    return value;
}

const char* skip_digits(const char* p, const char* end)
{
    while (p < end && is_digit(*p))
        p++;
    return p;
}

bool is_entry_line(const std::string& line)
{
    if (line.size() <= size_t(kDigestDigits) || line[kDigestDigits] != '=')
        return false;
    for (int i = 0; i < kDigestDigits; i++)
        if (hex_value(line[i]) < 0)
            return false;
    return true;
}

}  // namespace

bool parse_md5(const char* line, SongLengthEntry* entry)
{
    for (int word = 0; word < 4; word++) {
        uint32_t value = 0;
        for (int i = 0; i < 8; i++) {
            const int digit = hex_value(line[word * 8 + i]);
            if (digit < 0)
                return false;
            value = value << 4 | uint32_t(digit);
        }
        entry->digest[word] = value;
    }
    return true;
}

void digest_words(const uint8_t digest[16], uint32_t words[4])
{
    for (int k = 0; k < 4; k++)
        words[k] = uint32_t(digest[4 * k]) << 24 | uint32_t(digest[4 * k + 1]) << 16 |
                   uint32_t(digest[4 * k + 2]) << 8 | uint32_t(digest[4 * k + 3]);
}

void SongLengthDatabase::Clear()
{
    entries_.clear();
    packed_.clear();
}

bool SongLengthDatabase::Load(std::istream& in)
{
    Clear();
    std::string line;
    if (!std::getline(in, line) || line.compare(0, 10, "[Database]") != 0)
        return false;
    while (std::getline(in, line)) {
        if (!is_entry_line(line))
            continue;
        SongLengthEntry entry{};
        parse_md5(line.c_str(), &entry);
        entry.list_offset = uint32_t(packed_.size());
        ParseTimes(line.data() + kDigestDigits + 1, line.data() + line.size(), &entry);
        entries_.push_back(entry);
    }
    entries_.shrink_to_fit();
    packed_.shrink_to_fit();
    return true;
}

bool SongLengthDatabase::LoadFromWorkingDirectory()
{
    static const struct {
        const char* name;
        SongLengthKey key;
    } files[] = {
        {"Songlengths.md5", SongLengthKey::WholeFile},
        {"songlengths.md5", SongLengthKey::WholeFile},
        {"Songlengths.txt", SongLengthKey::Fingerprint},
        {"songlengths.txt", SongLengthKey::Fingerprint},
    };
    for (const auto& file : files) {
        std::ifstream in(file.name, std::ios::binary);
        if (in) {
            key_ = file.key;
            return Load(in);
        }
    }
    Clear();
    return false;
}

// Each time is minutes, ':', and seconds in the two characters after it; a
// fraction of a second after them (".123", as newer databases write) is
// dropped, any other character after them is a separator, and anything up to
// the next digit (attributes such as "(G)", white space, a CR) is skipped.
void SongLengthDatabase::ParseTimes(const char* p, const char* end, SongLengthEntry* entry)
{
    for (;;) {
        const char* colon = p;
        while (colon < end && *colon != ':')
            colon++;
        if (colon == end)
            return;
        const char* seconds_end = colon + 3 < end ? colon + 3 : end;
        const uint32_t minutes = read_decimal(p, colon);
        const uint32_t seconds = read_decimal(colon + 1, seconds_end);
        AppendItem(minutes * 60 + seconds);
        entry->item_count++;

        p = seconds_end;
        if (p < end && *p == '.')
            p = skip_digits(p + 1, end);
        else if (p < end)
            p++;
        while (p < end && !is_digit(*p))
            p++;
    }
}

void SongLengthDatabase::AppendItem(uint32_t seconds)
{
    if (seconds > kMaxSeconds)
        seconds = kMaxSeconds;
    if (seconds < kLongItem) {
        packed_.push_back(uint8_t(seconds));
        return;
    }
    packed_.push_back(kLongItem);
    packed_.push_back(uint8_t(seconds >> 8));
    packed_.push_back(uint8_t(seconds));
}

const SongLengthEntry* SongLengthDatabase::Find(const uint32_t words[4]) const
{
    for (const SongLengthEntry& entry : entries_)
        if (entry.digest[0] == words[0] && entry.digest[1] == words[1] &&
            entry.digest[2] == words[2] && entry.digest[3] == words[3])
            return &entry;
    return nullptr;
}

int SongLengthDatabase::Seconds(const SongLengthEntry& entry, int subtune) const
{
    if (subtune < 0 || uint32_t(subtune) >= entry.item_count)
        return -1;
    size_t at = entry.list_offset;
    for (int i = 0; i < subtune; i++)
        at += packed_[at] == kLongItem ? 3 : 1;
    if (packed_[at] != kLongItem)
        return packed_[at];
    return packed_[at + 1] << 8 | packed_[at + 2];
}

}  // namespace sidplugin
