// "eagleplayer.conf": which Amiga player plays which files, with the flags
// and options of each player.
//
// One line per player: its name (the file under "players/"), then words:
// "prefixes=a,b,..." (names matched against name prefixes, extensions and
// content names, ignoring case), flag words, "epopt=<text>" player options,
// and "comment:" ending the line. '#' starts a comment line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace uadeplugin {

// Flag bits of a player line.
enum EagleplayerFlag : int {
    kFlagA500 = 0x1,
    kFlagA1200 = 0x2,
    kFlagAlwaysEnds = 0x4,
    kFlagContentDetection = 0x8,
    kFlagSpeedHack = 0x10,
    kFlagIgnorePlayerCheck = 0x10000,
    kFlagBrokenSongEnd = 0x20000,
    kFlagDetectFormatByName = 0x40000,
};

// Player options: NUL-terminated texts one after the other in 256 bytes.
struct EpOptions {
    static constexpr int kCapacity = 256;
    char texts[kCapacity] = {};
    int used = 0;
};

// Appends text when it and its NUL fit; drops it silently otherwise.
void uade_add_ep_option(EpOptions* options, const std::string& text);

// The words of the next line holding any, split at any of separators; lines
// are read 1023 characters at a time (a longer line goes on as the next one),
// lines starting with '#' are skipped. nullopt at the end of the file.
// line_counter, when given, counts every line read.
std::optional<std::vector<std::string>> split_line(int* line_counter, FILE* file, const char* separators);

// The first line of the file whose "prefixes=" list names `name` (the whole
// entry, ignoring case). On a match flags and options take the line's own;
// otherwise neither changes. flags may be NULL: then only prefixes are read.
std::optional<std::string> uade_get_eagleplayer(const std::string& name, const char* conf_path, int* flags,
                                                EpOptions* options);

}  // namespace uadeplugin
