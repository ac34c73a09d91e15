// The sc68 engine's calls: a disk of tracks (sc68 files) played on our Atari
// ST (emu/atarist). One instance is made once and serves every song; all its
// large memory (the emulated RAM, 1 to 4 MiB as the music needs) comes from
// the caller's allocator when a track starts and goes back at the close.
#pragma once

#include <cstdint>

namespace sc68plugin {

struct api68_init_t {
    unsigned sampling_rate;            // 0: 44100
    void* (*alloc)(unsigned int size); // NULL when it cannot
    void (*free)(void* block);
    const char* user_path;
    const char* shared_path;
    int argc;
    char** argv;
};

struct api68_music_info_t {
    int track;   // 1-based
    int tracks;
    const char* title;
    const char* author;
    const char* composer;
    const char* replay;
    const char* hwname;
    const char* time;  // "mm:ss"
    unsigned hwflags;
    unsigned time_ms;   // the track's, or the whole disk's for track 0; 0 unknown
    unsigned start_ms;  // where the track starts on the disk's time line
};

// Status bits of api68_process.
constexpr int kApi68TrackChanged = 0x08;
constexpr int kApi68End = 0x20;  // play has stopped and no track is left

struct api68_t;

api68_t* api68_init(const api68_init_t* init);
void api68_shutdown(api68_t* api);
// Negative when the file is not a playable sc68 file.
int api68_verify_file(const char* path);
// 0 when the disk was loaded (any earlier one is closed first).
int api68_load_file(api68_t* api, const char* path);
// 0 when track (1-based; 0 the disk's default) started.
int api68_play(api68_t* api, int track);
int api68_stop(api68_t* api);
// The rate now in force (rates from 8000 to 96000 Hz are taken).
unsigned api68_sampling_rate(api68_t* api, unsigned rate);
// 0 and info for track (0: the disk); -1 without a disk or such a track.
int api68_music_info(api68_t* api, api68_music_info_t* info, int track, const void* unused);
// Renders frames stereo frames (two signed 16-bit samples each, native order
// written byte by byte, little-endian) into buffer; status bits, -1 on error.
int api68_process(api68_t* api, void* buffer, int frames);
// Goes to the track under `ms` on the disk's time line: the start time of the
// track it switched to, or -1 (no move: the time lies in the current track,
// outside the disk, or the tracks have no times).
int api68_seek(api68_t* api, int ms);
// The disk position in ms (start of the track plus what it has played).
int api68_tell(api68_t* api);
void api68_close(api68_t* api);

}  // namespace sc68plugin
