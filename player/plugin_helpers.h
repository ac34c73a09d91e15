// Name tests shared by the plug-ins, the lists and the application, and the
// song-information reset the plug-ins share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Plugin;

// True when name has a '.' and the text from its last '.' equals ext
// (with its dot, e.g. ".mp3"), ignoring case.
bool has_extension(const char* name, const char* ext);
// has_extension for any of the extensions, tried in order.
template <size_t N>
bool has_any_extension(const char* name, const char* const (&extensions)[N])
{
    for (const char* extension : extensions)
        if (has_extension(name, extension))
            return true;
    return false;
}
// ".m3u", ".pls" or ".vpl".
bool is_playlist(const char* name);
// One of the archive extensions the browser lists.
bool is_archive(const char* name);
// What lies beside a module as "<module>.nt": nothing, Startrekker's
// ModuleINFO with AM (synthesised) instruments, one without them, or a file
// too short or without the ModuleINFO header.
enum class StartrekkerCompanion { kNone, kAm, kPlain, kDamaged };
StartrekkerCompanion startrekker_companion(const char* module_path);
// Big-endian words of file or emulated data, read byte by byte.
unsigned read_be16(const uint8_t* p);
uint32_t read_be32(const uint8_t* p);
// Case-insensitive order of two names, as the lists sort them.
int compare_names(const char* a, const char* b);
// The text behind the last '/', ':' or '\\'; position 0 never counts as a
// separator. Points into path.
const char* get_basename(const char* path);
// The text behind the last '/' (the whole path when it has none). Points into path.
const char* after_last_slash(const char* path);

// Milliseconds in `samples` per-channel samples at `rate` Hz, truncated, in
// 64-bit integers; clamped to 0..INT_MAX so any count fits the record's length.
int samples_to_ms(int64_t samples, int rate);

// Appends key and value as the next song-information row of plugin (row
// info_count of keys and values, which the record then points at). A NULL or
// empty value adds nothing, and neither does a row past kMaxInfo.
void add_song_info(Plugin& plugin, std::string* keys, std::string* values, const char* key, const char* value);

// Empties the five label and value strings (each array only when set) and
// sets info_count to 0: the song-information part of a close_song.
void clear_song_info(Plugin& plugin);
