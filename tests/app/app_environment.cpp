#include "app_environment.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "delete_app.h"
#include "lists/file_list.h"
#include "lists/play_list.h"
#include "lists/save_list.h"
#include "player/music_player.h"
#include "player/plugin_helpers.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/song_info_pane.h"

namespace app_test {

namespace {

FakeLog log_record;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];
int64_t played_bytes = 0;
bool open_song = false;

bool fake_name(const char* name)
{
    return has_extension(name, ".fake") || has_extension(name, ".kss") ||
           has_extension(name, ".vgm");
}

int fake_can_handle(const char* name)
{
    return fake_name(name);
}

Plugin fake_plugin{};

int fake_init_file(const char* path)
{
    log_record.started.push_back(path);
    std::string companion = path;
    // Swaps the extension: music/a.kss gives music/a.m3u.
    companion = companion.substr(0, companion.rfind('.')) + ".m3u";
    // Noted before the failure check, so failed starts are in both log vectors too, at matching
    // indexes.
    log_record.companion_seen.push_back(access(companion.c_str(), F_OK) == 0);
    if (strstr(path, "bad") || access(path, R_OK) != 0)
        return -1;
    // Read at each start, so a test has to set song_length_ms before it plays.
    fake_plugin.length = log_record.song_length_ms;
    fake_plugin.subtune = 0;
    fake_plugin.info_count = 1;
    info_keys[0] = "Title";
    info_values[0] = get_basename(path);
    played_bytes = 0;
    open_song = true;
    return 0;
}

int fake_set_position(int ms, int subtune)
{
    if (!open_song)
        return 0;
    // The subtune changes only with a jump to 0; at other positions the argument is ignored.
    if (ms == 0)
        fake_plugin.subtune = subtune;
    return ms;
}

int fake_fill_buffer(uint8_t* buf, int bytes)
{
    if (!open_song)
        return 0;
    const int frames = bytes / 4;
    for (int i = 0; i < frames; ++i) {
        const int64_t frame = played_bytes / 4 + i;
        const int sign = (frame / 16) % 2 == 0 ? 1 : -1;
        const int16_t pair[2] = {static_cast<int16_t>(sign * log_record.left),
                                 static_cast<int16_t>(sign * log_record.right)};
        memcpy(buf + 4 * i, pair, sizeof pair);
    }
    played_bytes += frames * 4;
    return frames * 4;
}

void fake_close_song()
{
    open_song = false;
    fake_plugin.info_count = 0;
}

Plugin* fake_get_plugin()
{
    fake_plugin.name = "fake";
    fake_plugin.init_data = nullptr;
    fake_plugin.init_file = fake_init_file;
    fake_plugin.set_position = fake_set_position;
    fake_plugin.fill_buffer = fake_fill_buffer;
    fake_plugin.can_handle = fake_can_handle;
    fake_plugin.close_song = fake_close_song;
    fake_plugin.frequency = 44100;
    fake_plugin.channels = 2;
    fake_plugin.length = 60000;
    fake_plugin.subtunes = 3;
    fake_plugin.clockfreq = 0;
    fake_plugin.info_keys = info_keys;
    fake_plugin.info_values = info_values;
    return &fake_plugin;
}

std::string absolute_work_path;

class AppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // A folder per process: CTest runs the cases of one binary side by side.
        work_dir_ = "app_work_" + std::to_string(getpid());
        ASSERT_EQ(shell("rm -rf " + work_dir_ + " && mkdir -p " + work_dir_), 0);
        ASSERT_EQ(chdir(work_dir_.c_str()), 0);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        absolute_work_path = cwd;
        ASSERT_EQ(shell("cp -r " VELMORA_BUILD_DIR "/run/theme . && mkdir -p music"), 0);
        write_file("default.cfg", "DIR=music\nDEFLENGTH=150\n");
        the_app = new PlayerApp(nullptr, {fake_get_plugin});
        the_app->Layout();
    }
    void TearDown() override
    {
        delete_app();
        SDL_Quit();
        if (chdir("..") == 0)
            shell("rm -rf " + work_dir_);
    }

  private:
    std::string work_dir_;
};

// Initialising this constant registers the environment before the tests run; googletest then owns
// and deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

FakeLog& fake_log()
{
    return log_record;
}

const std::string& work_path()
{
    return absolute_work_path;
}

void write_file(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        shell("mkdir -p '" + path.substr(0, slash) + "'");
    // The temporary stream closes at the end of the statement, so the text is in the file on
    // return.
    std::ofstream(path, std::ios::binary) << text;
}

int shell(const std::string& command)
{
    const int status = system(command.c_str());
    // A command ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void reset_app()
{
    the_app->playlist->Clear();
    if (the_app->playlist->shuffle) {
        the_app->playlist->shuffle = false;
        the_app->playlist->Shuffle();
    }
    the_app->repeat = false;
    the_app->shuffle = false;
    the_app->player->paused = false;
    // A failing start closes the song that played.
    FileList bad(nullptr, nullptr, nullptr);
    // The name holds "bad", which makes fake_init_file refuse it.
    bad.entries.push_back(FileEntry{"bad.fake", "bad.fake", 1, -1, -1, -1});
    the_app->PlaySong(&bad, 0);
    // Cleared after that start, which may itself have been logged; song_length_ms is 60000 again.
    log_record = FakeLog{};
    the_app->file_list->directory = work_path() + "/music";
    the_app->file_list->SetDirectory(work_path() + "/music");
}

} // namespace app_test
