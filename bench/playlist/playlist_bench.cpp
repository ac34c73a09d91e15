// Loading a ".vpl" playlist of archive members into the play list, as the
// browser's ENTER does, timed on the real application.
//   playlist_bench <working directory> <playlist> <rounds>
#include <SDL/SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/player_app.h"
#include "hw/hardware.h"
#include "lists/play_list.h"
#include "states/browser_state.h"

int main(int argc, char** argv)
{
    if (argc != 4 || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: playlist_bench <working directory> <playlist> <rounds>\n");
        return 2;
    }
    const int rounds = atoi(argv[3]);
    init_hardware();
    the_app = new PlayerApp(nullptr);
    double best = 1e9;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        the_app->playlist->Clear();
        const auto start = std::chrono::steady_clock::now();
        browser_state.LoadPlayList(argv[2]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
        rows = the_app->playlist->GetCount();
    }
    printf("playlist load: %d rows in %.3f s (best of %d)\n", rows, best, rounds);
    SDL_Quit();
    delete the_app;
    return rows > 0 ? 0 : 1;
}
