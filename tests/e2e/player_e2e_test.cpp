// The real player as a person uses it: under a virtual X server, keys pressed
// with xdotool, the sound captured by SDL's disk audio driver.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/layout.h"
#include "app/theme.h"
#include "lists/m3u_play_list.h"
#include "ui/bitmap_font.h"

namespace {

const std::string kRunDir = VELMORA_BUILD_DIR "/run";
// The working folder of the running case, named after it: CTest runs the
// cases side by side.
std::string work_dir;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::string& command)
{
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Starts a program in dir with extra environment; returns its pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::vector<std::pair<std::string, std::string>>& env)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit code of pid, or -1 when it has not ended within timeout_ms.
int wait_exit(pid_t pid, int timeout_ms)
{
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pause_ms(50);
    }
    return -1;
}

std::vector<int16_t> samples_without_zeros(const std::string& bytes)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                               (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (v != 0)
            out.push_back(v);
    }
    return out;
}

// The pixel at (x, y) of a 16-bit surface as 0xRRGGBB with the low bits that
// RGB565 drops cleared.
int pixel(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b;
    Uint32 value = 0;
    const Uint8* p =
        static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    memcpy(&value, p, s->format->BytesPerPixel);
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return ((r & 0xF8) << 16) | ((g & 0xFC) << 8) | (b & 0xF8);
}

int rgb565_of(int color)
{
    return color & 0xF8FCF8;
}

class PlayerSession : public ::testing::Test {
  protected:
    void SetUp() override
    {
        work_dir =
            std::string("e2e_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(run("rm -rf " + work_dir + " && mkdir -p " + work_dir + "/music"), 0);
        ASSERT_EQ(run("cp -r " + kRunDir + "/default.cfg " + kRunDir + "/keymappings.cfg " +
                      kRunDir + "/formats.db " + kRunDir + "/theme " + kRunDir + "/uaerc " + kRunDir +
                      "/eagleplayer.conf " + kRunDir + "/score " + work_dir + "/"),
                  0);
        // Two songs; the second one is played. The volume starts one step
        // below full scale and goes up before the song, so the sound stays
        // bit-exact.
        ASSERT_EQ(run("sox -R -D -n -r 44100 -c 1 -b 16 " + work_dir +
                      "/a.wav synth 2 sine 300 vol 0.5 && lame --quiet " + work_dir + "/a.wav " +
                      work_dir + "/music/Alpha.mp3"),
                  0);
        ASSERT_EQ(run("sox -R -D -n -r 44100 -c 2 -b 16 " + work_dir +
                      "/b.wav synth 12 sine 440 sine 660-1200 vol 0.5 && lame --quiet --tt Beta " +
                      work_dir + "/b.wav " + work_dir + "/music/Beta.mp3"),
                  0);
        std::ofstream(work_dir + "/.settings") << "VOLUME=49\n";
        ASSERT_EQ(
            run("mpg123 -q -s " + work_dir + "/music/Beta.mp3 > " + work_dir + "/reference.raw"),
            0);

        // The server picks a free display and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                       "-nolisten", "tcp"},
                      "", {});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }

    void TearDown() override
    {
        if (player_ > 0 && wait_exit(player_, 0) == -1) {
            kill(player_, SIGKILL);
            waitpid(player_, nullptr, 0);
        }
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

    // sanitizer_log, when given, is where the sanitizers write their reports.
    void StartPlayer(const std::string& sanitizer_log = "")
    {
        // Panes and lists live until the process ends, by design.
        std::string asan = "detect_leaks=0";
        std::string ubsan = "print_stacktrace=1";
        if (!sanitizer_log.empty()) {
            asan += ":log_path=" + sanitizer_log;
            ubsan += ":log_path=" + sanitizer_log;
        }
        player_ = spawn({kRunDir + "/velmora"}, work_dir,
                        {{"DISPLAY", display_},
                         {"SDL_VIDEODRIVER", "x11"},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", "audio.raw"},
                         {"SDL_DISKAUDIODELAY", "46"},
                         {"ASAN_OPTIONS", asan},
                         {"UBSAN_OPTIONS", ubsan}});
        ASSERT_EQ(Xdotool("search --sync --classname velmora"), 0);
        ASSERT_EQ(Xdotool("mousemove 100 100"), 0); // pointer focus on the window
        pause_ms(800);
    }

    int Xdotool(const std::string& args)
    {
        return run("DISPLAY=" + display_ + " timeout 10 xdotool " + args + " > /dev/null");
    }

    // Holds keys down for ms, so that the held action repeats.
    void Hold(const std::string& keys, int ms)
    {
        ASSERT_EQ(Xdotool("keydown --delay 80 " + keys), 0) << keys;
        pause_ms(ms);
        ASSERT_EQ(Xdotool("keyup --delay 80 " + keys), 0) << keys;
    }

    // One key or chord, then time for the player's passes to take it.
    void Press(const std::string& keys, int wait_ms = 400)
    {
        ASSERT_EQ(Xdotool("key --delay 80 " + keys), 0) << keys;
        pause_ms(wait_ms);
    }

    std::string display_;
    pid_t xvfb_ = -1;
    pid_t player_ = -1;
};

TEST_F(PlayerSession, PlayPauseListSaveScreenshotQuit)
{
    StartPlayer();
    Press("Down");                    // Beta.mp3
    Press("Tab+Up");                  // L+UP: volume 50, full scale
    Press("Alt_L", 800);              // B: play it
    Press("Return", 1000);            // START: pause
    Press("Return", 800);             // and go on
    Press("Shift_L");                 // Y: add the row to the play list
    Press("Escape");                  // SELECT: the play list
    Press("Tab+Control_L");           // L+A: save state
    Press("Alt_L");                   // B: save as the first offer
    Press("Tab+BackSpace+Control_L"); // L+R+A: screenshot
    Press("BackSpace+Return", 0);     // R+START: quit
    EXPECT_EQ(wait_exit(player_, 10000), 0);

    // The sound: what was played is the start of the song, as mpg123 decodes it.
    const std::vector<int16_t> played = samples_without_zeros(read_file(work_dir + "/audio.raw"));
    const std::vector<int16_t> reference =
        samples_without_zeros(read_file(work_dir + "/reference.raw"));
    ASSERT_GT(played.size(), 44100u) << "less than half a second was played";
    ASSERT_LE(played.size(), reference.size());
    size_t first_difference = 0;
    while (first_difference < played.size() &&
           played[first_difference] == reference[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, played.size()) << "the sound differs from mpg123's";

    // What was done is kept.
    const std::string settings = read_file(work_dir + "/.settings");
    EXPECT_EQ(settings, "CPUSCALE=200\nREPEAT=0\nSHUFFLE=0\nVOLUME=50\n");
    M3uPlayList saved(work_dir + "/music/playlist1.vpl");
    ASSERT_EQ(saved.GetCount(), 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(saved.paths[0], std::string(cwd) + "/" + work_dir + "/music/Beta.mp3");
    EXPECT_EQ(saved.titles[0], "Beta.mp3");
    EXPECT_EQ(saved.archive_indices[0], -1);

    // The screenshot: 320x240 with the panes where the layout puts them.
    SDL_Surface* shot = SDL_LoadBMP((work_dir + "/screenshot.bmp").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 320);
    EXPECT_EQ(shot->h, 240);
    SDL_Surface* screen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x1F, 0);
    SDL_BlitSurface(shot, nullptr, screen, nullptr);

    Config config;
    config.SetFilename(work_dir + "/default.cfg");
    store_theme_defaults(config);
    config.Load();
    const Theme theme = read_theme(config);
    BitmapFont* font = font_load((work_dir + "/" + theme.screen.prop_font_path).c_str());
    if (!font)
        font = font_builtin();
    SDL_Surface* leds = SDL_LoadBMP((work_dir + "/" + theme.led_bitmap_path).c_str());
    LayoutInput in;
    in.hmargin = theme.hmargin;
    in.vmargin = theme.vmargin;
    in.spacing = theme.spacing;
    in.font_height = font->char_height;
    in.led_width = leds ? leds->w : 104;
    in.led_height = leds ? leds->h : 56;
    const ScreenLayout layout = compute_layout(in);
    const int background = rgb565_of(theme.screen.colors[kCol1]);
    const int pane = rgb565_of(theme.screen.colors[kBgCol]);
    const Rect& list = layout.list;
    // Between the panes: the screen's background colour.
    EXPECT_EQ(pixel(screen, list.x + list.w + 2, list.y + list.h / 2), background);
    EXPECT_EQ(pixel(screen, 1, 120), background);
    EXPECT_EQ(pixel(screen, 160, 239), background);
    // Inside the list pane's empty lower part and the information pane.
    EXPECT_EQ(pixel(screen, list.x + list.w / 2, list.y + list.h - 4), pane);
    EXPECT_EQ(
        pixel(screen, layout.info.x + layout.info.w - 4, layout.info.y + layout.info.h * 3 / 5),
        pane);
    // The spectrum's background is black down to its last row.
    EXPECT_EQ(pixel(screen, layout.spectrum.x + 3, layout.spectrum.y + 3),
              rgb565_of(theme.screen.colors[kEqBgCol]));
    EXPECT_EQ(pixel(screen, layout.spectrum.x + layout.spectrum.w / 2,
                    layout.spectrum.y + layout.spectrum.h + 2),
              background);
    // The LED panel's frame stands where the layout puts it.
    EXPECT_EQ(pixel(screen, layout.led.x - 3, layout.led.y + layout.led.h / 2), background);
    EXPECT_NE(pixel(screen, layout.led.x + 2, layout.led.y + layout.led.h / 2), background);
    SDL_FreeSurface(screen);
    SDL_FreeSurface(shot);
    if (leds)
        SDL_FreeSurface(leds);
    run("convert " + work_dir + "/screenshot.bmp " + work_dir + "/screenshot.png 2>/dev/null");
}

TEST_F(PlayerSession, EndsOnSigtermAlsoInHoldMode)
{
    StartPlayer();
    Press("Tab+Escape"); // L+SELECT: hold mode, every key is ignored
    Press("Down");
    ASSERT_EQ(kill(player_, SIGTERM), 0);
    EXPECT_EQ(wait_exit(player_, 10000), 0);
    EXPECT_EQ(read_file(work_dir + "/.settings"), "CPUSCALE=200\nREPEAT=0\nSHUFFLE=0\nVOLUME=49\n");
}

// One step of a random session: a key or chord pressed, or held for hold_ms.
struct RandomStep {
    std::string keys;
    int hold_ms;
    int wait_ms;
};

// A session of steps drawn from seed: every button alone, with L (Tab), with
// R (Backspace) and with both, and some held. Never a quit (R+START) nor
// hold mode (L+SELECT), which would end the session early; never a blank
// screen (L+R+START), which a lost shoulder press would turn into a quit.
std::vector<RandomStep> random_steps(unsigned seed, int count)
{
    const char* const buttons[] = {"Up",    "Down",  "Left",    "Right",  "Control_L",
                                   "Alt_L", "space", "Shift_L", "Return", "Escape"};
    const char* const held[] = {"Up", "Down", "Left", "Right", "Shift_L"};
    const char* const shoulders[] = {"", "Tab+", "BackSpace+", "Tab+BackSpace+"};
    std::mt19937 random(seed);
    std::vector<RandomStep> steps;
    while (static_cast<int>(steps.size()) < count) {
        RandomStep step;
        step.wait_ms = 120 + static_cast<int>(random() % 200);
        const int roll = static_cast<int>(random() % 100);
        if (roll < 8) {
            step.keys = std::string(shoulders[random() % 3]) + held[random() % 5];
            step.hold_ms = 300 + static_cast<int>(random() % 600);
        } else {
            // Moving, entering, adding and going back come most often, so the
            // session goes places.
            const char* const moves[] = {"Down", "Alt_L", "Shift_L", "Down", "Alt_L", "space"};
            const std::string button = roll < 50 ? moves[random() % 6] : buttons[random() % 10];
            const std::string shoulder = roll < 70 ? "" : shoulders[1 + random() % 3];
            if (button == "Return" && shoulder.find("BackSpace") != std::string::npos)
                continue;
            if (button == "Escape" && shoulder == "Tab+")
                continue;
            step.keys = shoulder + button;
            step.hold_ms = 0;
        }
        steps.push_back(step);
    }
    return steps;
}

// Keys pressed at random, from a fixed seed, for a while: the player answers
// to the end, quits cleanly and no sanitizer speaks up. The songs sit in a
// chain of folders deeper than the session has steps back (X), so it never
// browses out of its working folder.
TEST_F(PlayerSession, RandomKeysFromAFixedSeed)
{
    const std::vector<RandomStep> steps = random_steps(26, 50);
    int backs = 0;
    for (const RandomStep& step : steps)
        backs += step.keys.find("space") != std::string::npos;
    std::string chain;
    for (int i = 0; i < backs; ++i)
        chain += "up/";
    ASSERT_LT(chain.size() + 10, 80u) << "a settings line holds 79 characters";
    ASSERT_EQ(run("bash " VELMORA_SOURCE_DIR "/tools/demo/make_demo.sh " + work_dir +
                  "/music > /dev/null && mkdir -p " + work_dir + "/" + chain + " && mv " +
                  work_dir + "/music " + work_dir + "/" + chain),
              0);
    std::ofstream(work_dir + "/default.cfg", std::ios::app) << "DIR=" << chain << "music\n";

    const std::string sanitizer_log = "sanitizer";
    StartPlayer(sanitizer_log);
    for (const RandomStep& step : steps) {
        if (step.hold_ms > 0) {
            Hold(step.keys, step.hold_ms);
            pause_ms(step.wait_ms);
        } else {
            Press(step.keys, step.wait_ms);
        }
        ASSERT_EQ(wait_exit(player_, 0), -1) << "the player ended after " << step.keys;
    }
    Press("BackSpace+Return", 0);
    // Keys still queued are taken first: give them time under load.
    EXPECT_EQ(wait_exit(player_, 30000), 0);
    run("cat " + work_dir + "/" + sanitizer_log + ".* > " + work_dir + "/reports.txt 2>/dev/null");
    EXPECT_EQ(read_file(work_dir + "/reports.txt"), "");
}

} // namespace
