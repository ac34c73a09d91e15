#include "plugins/timidityplugin/timidity_config.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/timidityplugin/timidity.h"

namespace {

constexpr int kMaxNesting = 50;
// A file that sources itself twice would otherwise be read 2^51 times.
constexpr int kMaxFilesPerRead = 1000;
constexpr size_t kMaxLineBytes = 1024;
constexpr size_t kMaxWords = 10;
constexpr size_t kMaxDefaultName = 255;
constexpr int kMaxAmp = 800;
constexpr int kSyntaxError = -2;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

using Words = std::vector<std::string>;

// The standard decimal conversion (leading blanks, sign, digits, the rest
// ignored), held to the range of an int instead of overflowing.
long long decimal(const std::string& text)
{
    return std::clamp<long long>(strtoll(text.c_str(), nullptr, 10), INT_MIN, INT_MAX);
}

bool begins_with_digit(const std::string& text)
{
    return !text.empty() && isdigit(static_cast<unsigned char>(text[0]));
}

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\xA0';
}

// Up to 1024 bytes ending before a line feed or carriage return; false at
// the end of the file.
bool read_line(FILE* file, std::string* line)
{
    line->clear();
    int c = fgetc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n' && c != '\r') {
        line->push_back(static_cast<char>(c));
        if (line->size() == kMaxLineBytes)
            break;
        c = fgetc(file);
    }
    return true;
}

// The words of a line, separated by spaces, tabs and A0 bytes. The line ends
// at a NUL byte, as it would in a C buffer.
Words split_words(const std::string& line)
{
    Words words;
    std::string word;
    for (char c : line.substr(0, line.find('\0'))) {
        if (!is_separator(c)) {
            word.push_back(c);
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The directive and at most nine words after it: "#extension" in front is
// dropped, and a word beginning with '#' starts a comment.
Words directive_words(const std::string& line)
{
    Words words = split_words(line);
    if (!words.empty() && words[0] == "#extension")
        words.erase(words.begin());
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i][0] == '#')
            words.resize(i);
    if (words.size() > kMaxWords)
        words.resize(kMaxWords);
    return words;
}

bool is_ignored(const std::string& directive)
{
    static const char* const kIgnored[] = {
        "comm",    "HTTPproxy", "FTPproxy",  "mailaddr", "opt",       "timeout", "copydrumset",
        "copybank", "undef",    "altassign", "soundfont", "font",     "progbase", "map"};
    for (const char* ignored : kIgnored)
        if (directive == ignored)
            return true;
    return false;
}

// "dir": each word as written, then each again beside the file as asked for.
void add_directories(const char* name, const Words& words)
{
    for (size_t i = 1; i < words.size(); ++i)
        add_to_pathlist(words[i].c_str());
    const char* slash = strrchr(name, '/');
    if (!slash)
        return;
    const std::string directory(name, static_cast<size_t>(slash - name));
    for (size_t i = 1; i < words.size(); ++i)
        add_to_pathlist((directory + "/" + words[i]).c_str());
}

void source_files(const Words& words)
{
    MidConfigTables& tables = mid_config_tables();
    for (size_t i = 1; i < words.size(); ++i) {
        ++tables.nesting;
        read_config_file(words[i].c_str());
        --tables.nesting;
    }
}

// "bank n" or "drumset n": the bank, created on first use; NULL when n is
// out of range.
MidToneBank* select_bank(const Words& words, bool drums)
{
    const long long number = decimal(words[1]);
    if (number < 0 || number >= kMidBanks)
        return nullptr;
    MidConfigTables& tables = mid_config_tables();
    std::unique_ptr<MidToneBank>& bank = (drums ? tables.drumset : tables.tonebank)[number];
    if (!bank)
        bank = std::make_unique<MidToneBank>();
    return bank.get();
}

bool parse_pan(const std::string& value, int* pan)
{
    if (value == "center")
        *pan = 64;
    else if (value == "left")
        *pan = 0;
    else if (value == "right")
        *pan = 127;
    else {
        const long long result = (decimal(value) * 100 + 10000) / 157;
        if (result < 0 || result > 127)
            return false;
        if (result == 0 && value[0] != '-' && !begins_with_digit(value))
            return false;
        *pan = static_cast<int>(result);
    }
    return true;
}

// A number beginning with a digit, at most highest.
bool parse_bounded(const std::string& value, int highest, int* target)
{
    if (!begins_with_digit(value))
        return false;
    const long long number = decimal(value);
    if (number > highest)
        return false;
    *target = static_cast<int>(number);
    return true;
}

bool parse_option(const std::string& word, MidToneBankElement* tone)
{
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "amp")
        return parse_bounded(value, kMaxAmp, &tone->amp);
    if (key == "note")
        return parse_bounded(value, kMidPrograms - 1, &tone->note);
    if (key == "pan")
        return parse_pan(value, &tone->pan);
    if (key == "keep" && value == "env")
        tone->strip_envelope = 0;
    else if (key == "keep" && value == "loop")
        tone->strip_loop = 0;
    else if (key == "strip" && value == "env")
        tone->strip_envelope = 1;
    else if (key == "strip" && value == "loop")
        tone->strip_loop = 1;
    else if (key == "strip" && value == "tail")
        tone->strip_tail = 1;
    else
        return false;
    return true;
}

bool set_program(MidToneBank* bank, const Words& words)
{
    if (!bank || !begins_with_digit(words[0]))
        return false;
    const long long program = decimal(words[0]);
    if (program >= kMidPrograms)
        return false;
    MidToneBankElement& tone = bank->tone[program];
    tone = mid_patch(words[1]);
    for (size_t i = 2; i < words.size(); ++i)
        if (!parse_option(words[i], &tone))
            return false;
    return true;
}

// One line's directive; false on a syntax error.
bool apply(const char* name, const Words& words, MidToneBank** bank)
{
    const std::string& directive = words[0];
    if (is_ignored(directive))
        return true;
    if (directive == "default") {
        if (words.size() != 2)
            return false;
        mid_config_tables().default_instrument = words[1].substr(0, kMaxDefaultName);
        return true;
    }
    if (words.size() < 2)
        return false;
    if (directive == "dir")
        add_directories(name, words);
    else if (directive == "source")
        source_files(words);
    else if (directive == "drumset" || directive == "bank")
        return (*bank = select_bank(words, directive == "drumset")) != nullptr;
    else
        return set_program(*bank, words);
    return true;
}

}  // namespace

int read_config_file(const char* name)
{
    MidConfigTables& tables = mid_config_tables();
    if (tables.nesting == 0)
        tables.files_read = 0;
    if (tables.nesting > kMaxNesting || tables.files_read >= kMaxFilesPerRead)
        return -1;
    File file(open_file(name));
    if (!file)
        return -1;
    ++tables.files_read;

    MidToneBank* bank = nullptr;
    std::string line;
    while (read_line(file.get(), &line)) {
        const Words words = directive_words(line);
        if (!words.empty() && !apply(name, words, &bank))
            return kSyntaxError;
    }
    return 0;
}
