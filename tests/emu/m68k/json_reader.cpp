#include "emu/m68k/json_reader.h"

#include <zlib.h>

#include <cctype>

namespace json {

namespace {

struct Parser {
    const std::string& s;
    size_t at = 0;
    std::string& error;

    void skip_space() {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    }
    bool expect(char ch) {
        skip_space();
        if (at < s.size() && s[at] == ch) {
            ++at;
            return true;
        }
        if (error.empty()) error = std::string("expected '") + ch + "' at " + std::to_string(at);
        return false;
    }
    bool next_is(char ch) {
        skip_space();
        return at < s.size() && s[at] == ch;
    }
    std::string string_body() {
        std::string out;
        if (!expect('"')) return out;
        while (at < s.size() && s[at] != '"') {
            if (s[at] == '\\' && at + 1 < s.size()) ++at;
            out += s[at++];
        }
        expect('"');
        return out;
    }
    Value value() {
        Value v;
        skip_space();
        if (at >= s.size() || !error.empty()) {
            if (error.empty()) error = "unexpected end";
            return v;
        }
        char ch = s[at];
        if (ch == '"') {
            v.type = Value::Type::String;
            v.text = string_body();
        } else if (ch == '[') {
            v.type = Value::Type::Array;
            ++at;
            if (!next_is(']'))
                do v.items.push_back(value());
                while (error.empty() && next_is(',') && expect(','));
            expect(']');
        } else if (ch == '{') {
            v.type = Value::Type::Object;
            ++at;
            if (!next_is('}'))
                do {
                    std::string name = string_body();
                    expect(':');
                    v.members.emplace_back(std::move(name), value());
                } while (error.empty() && next_is(',') && expect(','));
            expect('}');
        } else if (ch == '-' || std::isdigit(static_cast<unsigned char>(ch))) {
            v.type = Value::Type::Number;
            bool negative = ch == '-';
            if (negative) ++at;
            while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
                v.number = v.number * 10 + (s[at++] - '0');
            if (negative) v.number = -v.number;
        } else if (s.compare(at, 4, "null") == 0) {
            at += 4;
        } else {
            error = "unexpected '" + std::string(1, ch) + "' at " + std::to_string(at);
        }
        return v;
    }
};

}  // namespace

const Value& Value::operator[](const char* name) const {
    static const Value null;
    for (const auto& m : members)
        if (m.first == name) return m.second;
    return null;
}

Value parse(const std::string& text, std::string& error) {
    Parser p{text, 0, error};
    return p.value();
}

std::string read_gzip(const std::string& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    if (n < 0) out.clear();
    gzclose(f);
    return out;
}

}  // namespace json
