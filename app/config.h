// A key=value text store: the settings file ".settings" and the theme file.
//
// Keys are case-sensitive and unique; Save writes the keys that have a value,
// one "KEY=VALUE" line each, sorted by key. The store owns copies of every key
// and value. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

class Config {
  public:
    // A value slot: empty until a caller stores a text in it.
    using Value = std::optional<std::string>;

    Config() = default;

    // Drops every entry; the file name stays.
    void Clear();
    // Empties the store and names the file Load and Save use.
    void SetFilename(const std::string& name);
    const std::string& filename() const { return filename_; }

    // The value slot of key, created empty when the key is new. Read through
    // it, or store a value by assigning to it. The reference stays valid until
    // Clear, SetFilename or destruction.
    Value& Get(const std::string& key);
    // The value of key, or NULL when it has none (creates the slot like Get).
    const char* GetText(const std::string& key);

    // Reads KEY=VALUE lines whole, whatever their length (split at the first
    // '=', nothing trimmed; the value ends at the first CR or LF; lines
    // without '=' are skipped). Later lines win. False when the file cannot be opened (store unchanged).
    bool Load();
    // Writes the valued keys sorted by key into a temporary file beside the
    // target and renames it over the target, so a failed write leaves the old
    // file whole. False when the file cannot be written.
    bool Save() const;

    // The bucket hash: rotate left by 5, XOR each byte taken as signed char.
    static uint32_t Hash(const char* key);
    static constexpr int kBucketCount = 41;

  private:
    struct Entry {
        std::string key;
        Value value;
    };
    std::array<std::list<Entry>, kBucketCount> buckets_;
    std::string filename_;
};
