#include <SDL/SDL.h>

#include <sys/times.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/input.h"
#include "app/main_loop.h"
#include "app/player_app.h"
#include "app/theme.h"
#include "hw/busy.h"
#include "hw/hardware.h"
#include "player/music_player.h"
#include "states/browser_state.h"
#include "states/play_list_state.h"
#include "states/save_state.h"
#include "ui/draw.h"
#include "ui/led_control.h"

namespace {

// The loop's actions on the real application, hardware and SDL.
class AppHost : public LoopHost {
  public:
    // Holds references only, so both objects must outlive the host.
    AppHost(PlayerApp& app, Input& input) : app_(app), input_(input) {}
    void Delay(int ms) override { SDL_Delay(ms); }
    void AppUpdate() override { app_.Update(); }
    void AppDraw() override { app_.Draw(); }
    void AppHandleKey(int action) override { app_.HandleKey(action); }
    int PollInput(int elapsed_ms) override { return input_.Poll(elapsed_ms); }
    int ReadBatteryLevel() override { return read_battery_level(); }
    void SetLed(int id, int value) override { app_.led_pane->Set(id, value); }
    void SetBacklight(int on) override { set_backlight(on); }
    bool CpuScaling() override { return app_.cpu_scaling; }
    int CpuClock() override { return cpu_clock; }
    void SetCpuClock(int mhz) override
    {
        // The request is recorded because CpuClock reads this variable back, and each SPEED step
        // is computed from it.
        cpu_clock = mhz;
        set_cpu_clock(mhz);
    }

  private:
    PlayerApp& app_;
    Input& input_;
};

// Without a sound device nothing can play: keep what the user had and end.
// 0 when sound worked, else 1.
int report_missing_sound(const PlayerApp& app)
{
    const std::string& reason = app.player->audio_error();
    if (reason.empty())
        return 0;
    const std::string saved = app.SavePlayList();
    fprintf(stderr, "velmora: no sound device (%s). The settings are saved%s%s.\n", reason.c_str(),
            saved.empty() ? "" : ", the play list as ", saved.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Whole lines, in order, also when both streams go to one file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setvbuf(stderr, nullptr, _IOLBF, 0);
    if (argc >= 2) {
        const std::string problem = theme_file_problem(argv[1]);
        if (!problem.empty()) {
            fprintf(stderr, "velmora: %s\n", problem.c_str());
            return 2;
        }
    }
    struct tms ticks;
    fprintf(stderr, "main - Start %d\n", static_cast<int>(times(&ticks)));
    init_hardware();

    the_app = new PlayerApp(argc < 2 ? nullptr : argv[1]);
    set_busy_handler(show_busy);
    the_app->Layout();
    update_rect(the_screen.surface, 0, 0, the_screen.surface->w, the_screen.surface->h);

    Input* input = new Input();
    LoopState loop;
    loop.browser = &browser_state;
    loop.playlist = &play_list_state;
    loop.save = &save_state;
    loop.current = loop.browser;
    loop.current->Enter();
    the_app->led_pane->Set(kLedBattery, 12);
    if (the_app->cpu_scaling) {
        cpu_clock = 228;
        set_cpu_clock(228);
    }

    AppHost host(*the_app, *input);
    while (run_pass(loop, host) && the_app->player->audio_error().empty()) {
    }
    const int exit_code = report_missing_sound(*the_app);

    if (the_app->player->audio_open())
        SDL_CloseAudio();
    SDL_Quit();
    if (!loop.screen_on)
        set_backlight(true);
    set_busy_handler(nullptr);
    delete the_app;
    the_app = nullptr;
    return exit_code;
}
