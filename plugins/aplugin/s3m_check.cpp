#include "plugins/aplugin/s3m_check.h"

#include <fstream>
#include <iterator>

namespace aplugin {

namespace {

constexpr size_t kHeaderBytes = 0x60;
constexpr int kRowsPerPattern = 64;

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

bool s3m_file_patterns_end_in_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s3m_patterns_end_in_file(file);
}

}  // namespace aplugin
