// A small JSON reader for test data: numbers, strings, arrays and objects (no escapes beyond \" and \\).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json {

struct Value {
    enum class Type { Null, Number, String, Array, Object } type = Type::Null;
    int64_t number = 0;  // integers only
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    // The member called `name`, or a null value.
    const Value& operator[](const char* name) const;
    const Value& at(size_t i) const { return items.at(i); }
    size_t size() const { return items.size(); }
};

// Parses `text`; on malformed input sets `error` and returns what was read.
Value parse(const std::string& text, std::string& error);

// Reads a gzip-compressed file whole; empty on failure.
std::string read_gzip(const std::string& path);

}  // namespace json
