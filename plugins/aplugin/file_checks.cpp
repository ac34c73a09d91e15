#include "plugins/aplugin/file_checks.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "player/plugin_helpers.h"

namespace aplugin {

namespace {

constexpr size_t kHeaderBytes = 0x60;  // of an S3M
constexpr int kRowsPerPattern = 64;
constexpr size_t kSngHeaderBytes = 12;

unsigned read16(const std::vector<uint8_t>& file, size_t at)
{
    return file[at] | (file[at + 1] << 8);
}

// Steps over one packed pattern starting at its two length bytes.
bool pattern_ends_in_file(const std::vector<uint8_t>& file, size_t at)
{
    at += 2;
    for (int rows = 0; rows < kRowsPerPattern;) {
        if (at >= file.size())
            return false;
        const uint8_t what = file[at++];
        if (what == 0) {
            rows++;
            continue;
        }
        at += (what & 0x20 ? 2 : 0) + (what & 0x40 ? 1 : 0) + (what & 0x80 ? 2 : 0);
    }
    return true;
}

}  // namespace

bool s3m_patterns_end_in_file(const std::vector<uint8_t>& file)
{
    if (file.size() < kHeaderBytes)
        return false;
    const size_t orders = read16(file, 0x20);
    const size_t instruments = read16(file, 0x22);
    const size_t patterns = read16(file, 0x24);
    const size_t pattern_table = kHeaderBytes + orders + 2 * instruments;
    if (pattern_table + 2 * patterns > file.size())
        return false;
    for (size_t i = 0; i < patterns; i++) {
        const size_t at = size_t(read16(file, pattern_table + 2 * i)) * 16;
        if (!pattern_ends_in_file(file, at))
            return false;
    }
    return true;
}

bool sng_pairs_in_file(const std::vector<uint8_t>& file)
{
    if (file.size() < kSngHeaderBytes)
        return false;
    // Byte offsets into the pairs, which the player counts in pairs.
    const size_t pairs = read16(file, 4) / 2;
    const size_t start = read16(file, 6) / 2;
    const size_t loop = read16(file, 8) / 2;
    return kSngHeaderBytes + 2 * pairs <= file.size() && start < pairs && loop < pairs;
}

const char* file_fault(const char* path)
{
    const bool s3m = has_extension(path, ".s3m");
    if (!s3m && !has_extension(path, ".sng"))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s3m)
        return s3m_patterns_end_in_file(file) ? nullptr : "S3M patterns run past the end of the file";
    const bool sngplay = file.size() >= 4 && std::memcmp(file.data(), "ObsM", 4) == 0;
    return !sngplay || sng_pairs_in_file(file) ? nullptr : "SNG pairs run past the end of the file";
}

}  // namespace aplugin
