#include "app/config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

uint32_t Config::Hash(const char* key)
{
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        // For "AB": 'A' gives 65, rotated to 2080, XOR 66 gives 2146, and 2146 % 41 selects bucket
        // 14.
        h = (h << 5) | (h >> 27);
        h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

void Config::Clear()
{
    for (auto& bucket : buckets_)
        bucket.clear();
}

void Config::SetFilename(const std::string& name)
{
    Clear();
    filename_ = name;
}

Config::Value& Config::Get(const std::string& key)
{
    auto& bucket = buckets_[Hash(key.c_str()) % kBucketCount];
    for (auto& entry : bucket) {
        if (entry.key == key)
            return entry.value;
    }
    // A list node stays put when others are added, which keeps references handed out earlier
    // valid.
    bucket.push_back(Entry{key, std::nullopt});
    return bucket.back().value;
}

const char* Config::GetText(const std::string& key)
{
    const Value& value = Get(key);
    return value ? value->c_str() : nullptr;
}

bool Config::Load()
{
    FILE* file = fopen(filename_.c_str(), "rb");
    if (!file)
        return false;
    // Lines are read whole: a long DIR path must not split into two entries.
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, file) != -1) {
        const char* equals = strchr(line, '=');
        if (!equals)
            continue;
        std::string key(line, equals - line);
        const char* value = equals + 1;
        // Only the first '=' splits, so "DIR=/a=b" stores "/a=b" under DIR.
        Get(key) = std::string(value, strcspn(value, "\r\n"));
    }
    free(line);
    fclose(file);
    return true;
}

bool Config::Save() const
{
    std::vector<const Entry*> valued;
    for (const auto& bucket : buckets_) {
        for (const auto& entry : bucket)
            if (entry.value)
                valued.push_back(&entry);
    }
    std::sort(valued.begin(), valued.end(),
              [](const Entry* a, const Entry* b) { return a->key < b->key; });

    if (filename_.empty())
        return false;
    const std::string temp = filename_ + ".tmp";
    FILE* file = fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    for (const Entry* entry : valued) {
        if (fprintf(file, "%s=%s\n", entry->key.c_str(), entry->value->c_str()) < 0)
            ok = false;
    }
    ok = fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = fclose(file) == 0 && ok;
    if (ok && rename(temp.c_str(), filename_.c_str()) == 0)
        return true;
    remove(temp.c_str());
    return false;
}
