// The YM music library the plug-in plays through: a music object that loads
// a YM file and renders it as 44100 Hz signed 16-bit mono.
#pragma once

#include <cstdint>

struct YMMUSIC;

// Song texts are empty when the file has none; they live as long as the
// music object and its loaded song.
struct ymMusicInfo_t {
    const char* pSongName;
    const char* pSongAuthor;
    const char* pSongComment;
    const char* pSongType;
    const char* pSongPlayer;
    int32_t musicTimeInSec;
    int32_t musicTimeInMs;
};

// A music object with no song; renders at 44100 Hz.
YMMUSIC* ymMusicCreate();
// Loads a YM file (packed or not); true when it was read and understood.
// A refused file is logged with the reason.
bool ymMusicLoad(YMMUSIC* music, const char* path);
void ymMusicGetInfo(YMMUSIC* music, ymMusicInfo_t* info);
// Non-zero: after the last frame play goes on from the song's loop frame.
void ymMusicSetLoopMode(YMMUSIC* music, int loop);
// Stop rewinds to the start; play lets compute run.
void ymMusicStop(YMMUSIC* music);
void ymMusicPlay(YMMUSIC* music);
// Writes count samples (silence when nothing plays); false once the song
// has ended or when nothing plays.
bool ymMusicCompute(YMMUSIC* music, int16_t* buffer, int count);
// Whether play can be moved: every loaded song, as its frames are whole
// register sets.
bool ymMusicIsSeekable(YMMUSIC* music);
// Moves play to ms from the start; a time at or past the end goes to the start.
void ymMusicSeek(YMMUSIC* music, uint32_t ms);
// Milliseconds from the start to the next sample.
uint32_t ymMusicGetPos(YMMUSIC* music);
void ymMusicDestroy(YMMUSIC* music);
