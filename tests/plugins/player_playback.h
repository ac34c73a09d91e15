// A song through the real playback engine: MusicPlayer starts it and its
// audio callback, driven by hand under the audio lock, plays it to its end.
#pragma once

#include <SDL/SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/music_player.h"

namespace player_playback {

struct Playback {
    bool started = false;
    SongStatus status;            // right after the start
    std::vector<int16_t> values;  // what the device got, to the song's end
};

// The device is opened in (rate, channels) first, the format the song has, so
// the start does not open it again.
inline Playback play(PluginRegistration registration, const std::string& path, int rate,
                     int channels, size_t max_values = 16u << 20)
{
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    MusicPlayer player(false, {registration});
    player.SetVolume(MusicPlayer::kMaxVolume);  // full scale
    Playback result;
    if (!player.InitSound(rate, channels))
        return result;
    SDL_LockAudio();
    result.started = player.PlaySong(path.c_str(), nullptr, 0, 0, -1);
    result.status = player.Status();
    std::vector<uint8_t> chunk(MusicPlayer::kChunkSize);
    while (player.playing && result.values.size() < max_values) {
        MusicPlayer::audio_cb(&player, chunk.data(), static_cast<int>(chunk.size()));
        size_t old = result.values.size();
        result.values.resize(old + chunk.size() / 2);
        memcpy(result.values.data() + old, chunk.data(), chunk.size());
    }
    SDL_UnlockAudio();
    return result;
}

// True when `played` starts with `expected` (all but its last partial chunk
// at least) and holds only silence after it.
inline bool plays_prefix_of(const std::vector<int16_t>& played, const std::vector<int16_t>& expected)
{
    const size_t chunk_values = MusicPlayer::kChunkSize / 2;
    size_t common = std::min(played.size(), expected.size());
    if (common + chunk_values < expected.size())
        return false;
    for (size_t i = 0; i < common; ++i)
        if (played[i] != expected[i])
            return false;
    for (size_t i = common; i < played.size(); ++i)
        if (played[i] != 0)
            return false;
    return true;
}

// Songs whose length is no whole number of milliseconds, mono and stereo.
// The first two end a few frames past one of the engine's chunks (4096
// values), within their last millisecond.
struct TailCase {
    const char* name;
    int rate, channels;
    int frames;
};
inline constexpr TailCase kTailCases[] = {{"mono", 22050, 1, 7 * 4096 + 10},
                                          {"stereo", 44100, 2, 36 * 2048 + 5},
                                          {"stereo_odd", 44100, 2, 75007}};

// A tail case made and played: what the reference tool decodes, what the
// engine played.
struct TailSong {
    bool made = false;
    std::vector<int16_t> reference;
    Playback playback;
};

// Makes BASE.wav of two sines with sox, runs `tools` (a shell line in which
// BASE stands for the files' base name) to make BASE.`extension` from it and
// BASE.raw, the reference tool's 16-bit decode of that, and plays the song
// through the engine. The files are removed again.
inline TailSong play_tail_song(PluginRegistration registration, const TailCase& c,
                               const std::string& tools, const std::string& extension)
{
    const std::string base = std::string("tail_") + c.name + "_" + std::to_string(getpid());
    std::string line = tools;
    for (size_t at; (at = line.find("BASE")) != std::string::npos;)
        line.replace(at, 4, base);
    const std::string sox =
        "sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -n -b 16 " +
        base + ".wav synth 2 sine 440 sine 660 gain -6 trim 0 " + std::to_string(c.frames) + "s";
    TailSong song;
    song.made = std::system(("(" + sox + " && " + line + ") > /dev/null 2>&1").c_str()) == 0;
    if (song.made) {
        std::ifstream in(base + ".raw", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        song.reference.resize(bytes.size() / 2);
        if (!song.reference.empty())
            memcpy(song.reference.data(), bytes.data(), song.reference.size() * 2);
        song.playback = play(registration, base + extension, c.rate, c.channels);
    }
    for (const std::string& file : {base + ".wav", base + extension, base + ".raw"})
        std::remove(file.c_str());
    return song;
}

// True when the values from `from` on are silence.
inline bool silent_from(const std::vector<int16_t>& values, size_t from)
{
    for (size_t i = from; i < values.size(); ++i)
        if (values[i] != 0)
            return false;
    return true;
}

}  // namespace player_playback
