// The player's own loop for a fixed time: it browses to one song, starts it
// with ENTER and keeps drawing the screen while the song plays. Run it with
// SDL's dummy video and disk audio; the caller measures CPU time and memory.
//   player_bench <working directory> <song name in DIR> <seconds>
#include <SDL/SDL.h>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: player_bench <working directory> <song> <seconds>\n");
        return 2;
    }
    const auto duration = std::chrono::seconds(atoi(argv[3]));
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
    while (std::chrono::steady_clock::now() - start < duration && run_pass(loop, host)) {
    }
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
