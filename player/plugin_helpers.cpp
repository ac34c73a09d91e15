#include "player/plugin_helpers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "player/plugin.h"

namespace {

const char* const kArchiveExtensions[] = {
    ".7z",  ".arc", ".arj", ".bz2", ".cab",  ".dmg", ".gz",  ".lha",
    ".lz",  ".lzh", ".lzma", ".lzo", ".lzx", ".pea", ".rar", ".rsn",
    ".sit", ".sitx", ".tgz", ".tlz", ".z",   ".zip", ".zoo",
};

const char* const kPlaylistExtensions[] = {".m3u", ".pls", ".vpl"};

}  // namespace

bool has_extension(const char* name, const char* ext)
{
    // Only the last dot counts: "a.tar.gz" matches ".gz" but would not match ".tar.gz".
    const char* dot = strrchr(name, '.');
    return dot && strcasecmp(dot, ext) == 0;
}

bool is_playlist(const char* name)
{
    return has_any_extension(name, kPlaylistExtensions);
}

bool is_archive(const char* name)
{
    return has_any_extension(name, kArchiveExtensions);
}

StartrekkerCompanion startrekker_companion(const char* module_path)
{
    constexpr size_t kHeader = 144, kEntry = 120, kEntryWords = 36, kInstruments = 31;
    const std::string path = std::string(module_path) + ".nt";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return StartrekkerCompanion::kNone;
    std::vector<uint8_t> data(kHeader + kEntry * kInstruments);
    data.resize(std::fread(data.data(), 1, data.size(), file));
    std::fclose(file);
    if (data.size() < kHeader + kEntryWords || std::memcmp(data.data(), "ST1.", 4) != 0 ||
        (data[4] != '2' && data[4] != '3') || std::memcmp(data.data() + 5, " ModuleINFO", 11) != 0)
        return StartrekkerCompanion::kDamaged;
    for (size_t at = kHeader; at + kEntryWords <= data.size(); at += kEntry)
        if (data[at] == 'A' && data[at + 1] == 'M')
            return StartrekkerCompanion::kAm;
    return StartrekkerCompanion::kPlain;
}

const char* after_last_slash(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int compare_names(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

const char* get_basename(const char* path)
{
    const char* base = path;
    // The scan starts at the second character, so "/a" comes back whole; the test of *path keeps
    // an empty string from being read past its terminator.
    for (const char* p = path + (*path ? 1 : 0); *p; ++p)
        if (*p == '/' || *p == ':' || *p == '\\')
            base = p + 1;
    return base;
}

void add_song_info(Plugin& plugin, std::string* keys, std::string* values, const char* key, const char* value)
{
    plugin.info_keys = keys;
    plugin.info_values = values;
    if (!value || !*value || plugin.info_count >= kMaxInfo)
        return;
    keys[plugin.info_count] = key;
    values[plugin.info_count] = value;
    plugin.info_count++;
}

void clear_song_info(Plugin& plugin)
{
    for (std::string* texts : {plugin.info_keys, plugin.info_values})
        if (texts)
            for (int i = 0; i < kMaxInfo; ++i)
                texts[i].clear();
    plugin.info_count = 0;
}

int samples_to_ms(int64_t samples, int rate)
{
    if (samples <= 0 || rate <= 0)
        return 0;
    const int64_t whole_seconds = samples / rate;
    if (whole_seconds > INT_MAX / 1000)
        return INT_MAX;
    const int64_t ms = whole_seconds * 1000 + samples % rate * 1000 / rate;
    return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

unsigned read_be16(const uint8_t* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

uint32_t read_be32(const uint8_t* p)
{
    return uint32_t(read_be16(p)) << 16 | read_be16(p + 2);
}
