// The libTiMidity calls the MIDI plug-in uses, over WildMidi.
//
// The configuration is ours (timidity_config.h): mid_init reads it into the
// tables below; the first song load resolves every named patch the way
// libTiMidity does (the name, then each search directory, then both again
// with ".pat" appended) and hands WildMidi an equivalent configuration
// through its virtual-file open. WildMidi is one global engine, so one song
// at a time, from one thread at a time; mid_exit frees all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int kMidPrograms = 128;
constexpr int kMidBanks = 128;
// Sample format of MidSongOptions::format: signed 16-bit little-endian.
constexpr uint16_t MID_AUDIO_S16LSB = 0x8010;

// One program of a tone bank or drum set; the numbers are -1 when not set.
struct MidToneBankElement {
    std::string name;  // patch file name; empty when the program has none
    int note = 0;
    int amp = 0;
    int pan = 0;
    int strip_loop = 0;
    int strip_envelope = 0;
    int strip_tail = 0;
};

// A program playing the patch name with every option unset.
MidToneBankElement mid_patch(const std::string& name);

struct MidToneBank {
    MidToneBankElement tone[kMidPrograms];
};

// Everything the configuration set up; emptied by mid_exit.
struct MidConfigTables {
    std::unique_ptr<MidToneBank> tonebank[kMidBanks];
    std::unique_ptr<MidToneBank> drumset[kMidBanks];
    std::string default_instrument;  // at most 255 characters
    std::vector<std::string> pathlist;  // search order, front first
    int nesting = 0;  // depth of "source" reads below the outermost file
    int files_read = 0;  // files opened since the outermost read began
};

MidConfigTables& mid_config_tables();

// Puts dir at the front of the search path.
void add_to_pathlist(const char* dir);
// Opens name for reading: the name itself, then, unless it begins with '/',
// each search directory, '/' and the name. NULL when none opens.
FILE* open_file(const char* name);

struct MidSongOptions {
    int32_t rate;  // Hz
    uint16_t format;  // only MID_AUDIO_S16LSB
    uint8_t channels;  // only 2
    uint16_t buffer_size;  // in frames; WildMidi needs none
};

enum MidSongMetaId { MID_SONG_TEXT = 0, MID_SONG_COPYRIGHT = 1 };

struct MidIStream;
struct MidSong;

// 0 when the configuration was read, -1 when it cannot be opened, -2 on
// its first syntax error.
int mid_init(const char* config_file);
// Frees the tables, the search path and WildMidi's patches.
void mid_exit();

// The whole file, or NULL when it cannot be read.
MidIStream* mid_istream_open_file(const char* file);
void mid_istream_close(MidIStream* stream);

// A song from the stream's Standard MIDI File, NULL when the data is none or
// WildMidi rejects it. The stream may be closed afterwards.
MidSong* mid_song_load(MidIStream* stream, const MidSongOptions* options);
void mid_song_free(MidSong* song);

// Amplification in percent (libTiMidity's default is 70), 0 to 800.
void mid_song_set_volume(MidSong* song, int volume);
// Rewinds to time 0.
void mid_song_start(MidSong* song);
// The song's first text or copyright meta event, NULL when it has none.
const char* mid_song_get_meta(MidSong* song, MidSongMetaId what);
uint32_t mid_song_get_total_time(MidSong* song);  // ms
uint32_t mid_song_get_time(MidSong* song);  // ms
// Rendering continues from ms (the end when that lies past it).
void mid_song_seek(MidSong* song, uint32_t ms);
// Renders up to bytes bytes (whole frames); 0 at the end of the song.
size_t mid_song_read_wave(MidSong* song, void* buffer, size_t bytes);
