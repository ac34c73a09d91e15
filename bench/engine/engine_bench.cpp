// Decoding cost of one MP3: `mpg123 -s` to /dev/null, the plug-in alone, and
// the engine path (audio callback, chunk ring, software volume) into memory.
//
//   engine_bench <file.mp3> [rounds]
//
// Prints the best CPU time of each over the rounds and the engine's cost relative
// to the reference decoder.
#include <SDL/SDL.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plugins/mpg123plugin/mpg123plugin.h"
#include "player/music_player.h"

namespace {

// CPU seconds of this process and of its finished children, so that other
// load on the machine counts less than it would in wall time.
double cpu_seconds()
{
    timespec self;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return self.tv_sec + self.tv_nsec / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// Best of each over `rounds` rounds that take turns, so drifting load hits
// every contender alike.
std::vector<double> best_of(int rounds, const std::vector<std::function<void()>>& contenders)
{
    std::vector<double> best(contenders.size(), 1e30);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            const double start = cpu_seconds();
            contenders[i]();
            best[i] = std::min(best[i], cpu_seconds() - start);
        }
    }
    return best;
}

void reference_decoder(const std::string& path)
{
    const std::string command = "mpg123 -q -s '" + path + "' > /dev/null";
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "engine_bench: %s failed\n", command.c_str());
        exit(1);
    }
}

size_t plugin_alone(Plugin* plugin, const std::string& path, std::vector<uint8_t>* out)
{
    out->clear();
    if (plugin->init_file(path.c_str()) < 0)
        exit(1);
    std::vector<uint8_t> buf(32768);
    for (int got; (got = plugin->fill_buffer(buf.data(), 32768)) > 0;)
        out->insert(out->end(), buf.begin(), buf.begin() + got);
    plugin->close_song();
    return out->size();
}

// Drives the callback by hand while holding the audio lock, so SDL's own
// thread stays out of the way.
void engine_path(MusicPlayer* player, const std::string& path, std::vector<uint8_t>* out)
{
    out->clear();
    SDL_LockAudio();
    if (!player->PlaySong(path.c_str(), nullptr, 0, 0, -1))
        exit(1);
    std::vector<uint8_t> stream(MusicPlayer::kChunkSize);
    while (player->playing) {
        MusicPlayer::audio_cb(player, stream.data(), static_cast<int>(stream.size()));
        out->insert(out->end(), stream.begin(), stream.end());
    }
    SDL_UnlockAudio();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: engine_bench <file.mp3> [rounds]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "20", 1);

    MusicPlayer player(false, {mpg123plugin::get_plugin});
    if (!player.InitSound(44100, 2))
        return 1;
    SDL_PauseAudio(1);
    Plugin* plugin = mpg123plugin::get_plugin();

    std::vector<uint8_t> pcm;
    size_t decoded = 0;
    auto engine_at = [&](int volume) {
        return [&, volume] {
            player.SetVolume(volume);
            engine_path(&player, path, &pcm);
        };
    };
    const std::vector<double> best = best_of(rounds, {
        [&] { reference_decoder(path); },
        [&] { decoded = plugin_alone(plugin, path, &pcm); },
        engine_at(15),  // steps below 21 are also scaled in software
        engine_at(30),
    });
    const double reference = best[0], alone = best[1], engine = best[2], loud = best[3];

    printf("decoded %zu bytes; CPU time, best of %d rounds\n", decoded, rounds);
    printf("mpg123 -s to /dev/null : %8.1f ms\n", reference * 1000);
    printf("plug-in into memory    : %8.1f ms  (%.3f x mpg123)\n", alone * 1000, alone / reference);
    printf("engine path into memory: %8.1f ms  (%.3f x mpg123, %.3f x plug-in)  volume 15\n",
           engine * 1000, engine / reference, engine / alone);
    printf("engine path into memory: %8.1f ms  (%.3f x mpg123, %.3f x plug-in)  volume 30\n",
           loud * 1000, loud / reference, loud / alone);
    printf("engine / mpg123 ratio: %.3f with software volume, %.3f without (goal: at most 1.05)\n",
           engine / reference, loud / reference);
    return 0;
}
