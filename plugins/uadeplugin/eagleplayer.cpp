#include "plugins/uadeplugin/eagleplayer.h"

#include <strings.h>

#include <cstring>
#include <memory>

namespace uadeplugin {

namespace {

constexpr size_t kLineChars = 1023;
constexpr size_t kMaxPlayerName = 127;

struct FlagWord {
    const char* word;
    int bit;
};

const FlagWord kFlagWords[] = {
    {"a500", kFlagA500},
    {"a1200", kFlagA1200},
    {"always_ends", kFlagAlwaysEnds},
    {"content_detection", kFlagContentDetection},
    {"detect_format_by_content", kFlagContentDetection},
    {"speed_hack", kFlagSpeedHack},
    {"ignore_player_check", kFlagIgnorePlayerCheck},
    {"broken_song_end", kFlagBrokenSongEnd},
    {"detect_format_by_name", kFlagDetectFormatByName},
};

bool starts_with_nocase(const std::string& word, const char* prefix)
{
    return strncasecmp(word.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Whether a comma-separated list names `name` as a whole entry.
bool list_names(const std::string& list, const std::string& name)
{
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        const size_t length = end - begin;
        if (length > 0 && length == name.size() && strncasecmp(list.c_str() + begin, name.c_str(), length) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Reads one line of at most kLineChars characters; false at the end of file.
bool read_line(FILE* file, std::string* line)
{
    char buffer[kLineChars + 1];
    if (!std::fgets(buffer, sizeof buffer, file))
        return false;
    line->assign(buffer);
    return true;
}

std::vector<std::string> split_words(const std::string& line, const char* separators)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t begin = line.find_first_not_of(separators, at);
        if (begin == std::string::npos)
            break;
        size_t end = line.find_first_of(separators, begin);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(begin, end - begin));
        at = end;
    }
    return words;
}

}  // namespace

void uade_add_ep_option(EpOptions* options, const std::string& text)
{
    if (options->used + int(text.size()) + 1 > EpOptions::kCapacity)
        return;
    std::memcpy(options->texts + options->used, text.c_str(), text.size() + 1);
    options->used += int(text.size()) + 1;
}

std::optional<std::vector<std::string>> split_line(int* line_counter, FILE* file, const char* separators)
{
    std::string line;
    while (read_line(file, &line)) {
        if (line_counter)
            (*line_counter)++;
        if (line[0] == '#')
            continue;
        std::vector<std::string> words = split_words(line, separators);
        if (!words.empty())
            return words;
    }
    return std::nullopt;
}

std::optional<std::string> uade_get_eagleplayer(const std::string& name, const char* conf_path, int* flags,
                                                EpOptions* options)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(conf_path, "r"), std::fclose);
    if (!file)
        return std::nullopt;
    while (std::optional<std::vector<std::string>> words = split_line(nullptr, file.get(), " \t\n")) {
        const std::string& candidate = words->front();
        int line_flags = 0;
        EpOptions line_options;
        bool matches = false;
        for (size_t i = 1; i < words->size(); i++) {
            const std::string& word = (*words)[i];
            if (starts_with_nocase(word, "prefixes=")) {
                matches = matches || list_names(word.substr(9), name);
                continue;
            }
            if (!flags)
                continue;
            if (starts_with_nocase(word, "comment:"))
                break;
            if (starts_with_nocase(word, "epopt=")) {
                uade_add_ep_option(&line_options, word.substr(6));
                continue;
            }
            bool known = false;
            for (const FlagWord& flag : kFlagWords) {
                if (strcasecmp(word.c_str(), flag.word) == 0) {
                    line_flags |= flag.bit;
                    known = true;
                }
            }
            if (!known)
                std::fprintf(stderr, "uade_get_eagleplayer - Unrecognized option: %s\n", word.c_str());
        }
        // A player name longer than the loader's buffer cannot be a player.
        if (matches && candidate.size() <= kMaxPlayerName) {
            if (flags)
                *flags = line_flags;
            if (options)
                *options = line_options;
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace uadeplugin
