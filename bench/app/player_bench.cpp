// The player's own loop for a fixed time: it browses to one song, starts it
// with ENTER and keeps drawing the screen while the song plays. Run it with
// disk audio; the caller measures CPU time and memory of the whole run. With
// a window (from, to: seconds after start) it prints the process's CPU
// seconds within it on stdout, from getrusage.
//   player_bench <working directory> <song name in DIR> <seconds> [<from> <to>]
#include <SDL/SDL.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/input.h"
#include "app/key_action.h"
#include "app/main_loop.h"
#include "app/player_app.h"
#include "hw/hardware.h"
#include "lists/file_list.h"
#include "player/music_player.h"
#include "states/browser_state.h"
#include "states/play_list_state.h"
#include "states/save_state.h"
#include "ui/led_control.h"

namespace {

// The real application with a scripted button: ENTER on the third pass.
class ScriptedHost : public LoopHost {
  public:
    explicit ScriptedHost(PlayerApp& app) : app_(app) {}
    void Delay(int ms) override { SDL_Delay(ms); }
    void AppUpdate() override { app_.Update(); }
    void AppDraw() override { app_.Draw(); }
    void AppHandleKey(int action) override { app_.HandleKey(action); }
    int PollInput(int) override { return ++polls_ == 3 ? kEnter : kNoAction; }
    int ReadBatteryLevel() override { return read_battery_level(); }
    void SetLed(int id, int value) override { app_.led_pane->Set(id, value); }
    void SetBacklight(int on) override { set_backlight(on); }
    bool CpuScaling() override { return app_.cpu_scaling; }
    int CpuClock() override { return cpu_clock; }
    void SetCpuClock(int mhz) override { cpu_clock = mhz; }

  private:
    PlayerApp& app_;
    int polls_ = 0;
};

double cpu_seconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 4 && argc != 6) || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: player_bench <working directory> <song> <seconds> [<from> <to>]\n");
        return 2;
    }
    const auto duration = std::chrono::seconds(atoi(argv[3]));
    const auto window_from = std::chrono::seconds(argc == 6 ? atoi(argv[4]) : 0);
    const auto window_to = std::chrono::seconds(argc == 6 ? atoi(argv[5]) : 0);
    init_hardware();
    the_app = new PlayerApp(nullptr);
    the_app->Layout();
    FileList* files = the_app->file_list;
    for (int i = 0; i < files->GetCount(); ++i)
        if (strcmp(files->GetName(i), argv[2]) == 0)
            files->cursor = i;

    LoopState loop{&browser_state, &play_list_state, &save_state, &browser_state};
    loop.current->Enter();
    ScriptedHost host(*the_app);
    const auto start = std::chrono::steady_clock::now();
    double cpu_at_from = -1, cpu_at_to = -1;
    while (std::chrono::steady_clock::now() - start < duration && run_pass(loop, host)) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (cpu_at_from < 0 && elapsed >= window_from)
            cpu_at_from = cpu_seconds();
        if (cpu_at_to < 0 && elapsed >= window_to)
            cpu_at_to = cpu_seconds();
    }
    if (argc == 6 && cpu_at_to >= 0)
        printf("%.6f\n", cpu_at_to - cpu_at_from);
    const bool played = the_app->song_loaded;
    if (the_app->player->audio_open())
        SDL_CloseAudio();
    SDL_Quit();
    delete the_app;
    if (!played) {
        fprintf(stderr, "player_bench: %s did not play\n", argv[2]);
        return 1;
    }
    return 0;
}
