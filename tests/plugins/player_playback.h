// A song through the real playback engine: MusicPlayer starts it and its
// audio callback, driven by hand under the audio lock, plays it to its end.
#pragma once

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>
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

}  // namespace player_playback
