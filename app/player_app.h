// The application object: the theme and settings, the screen panes, the
// three lists and the playback engine, the song start, the per-pass update
// and redraw, and the global key actions. One instance, the_app, created by
// main. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/config.h"
#include "player/plugin_registry.h"
#include "ui/screen.h"

class MusicPlayer;
class PlayList;
class FileList;
class SaveList;
class IFileList;
class SongInfoPane;
class LedControl;
class Equalizer;
class ListPane;

class PlayerApp {
  public:
    // theme_path: the theme file, NULL for "default.cfg". Reads ".settings"
    // (and writes it back at once), initialises SDL and the screen, and
    // builds the panes, the engine with the given plug-ins and the lists.
    explicit PlayerApp(
        const char* theme_path,
        const std::vector<PluginRegistration>& registrations = default_plugin_registrations());
    // Saves ".settings". The panes, lists and engine live on.
    ~PlayerApp();
    PlayerApp(const PlayerApp&) = delete;
    PlayerApp& operator=(const PlayerApp&) = delete;

    // Positions and frames the panes and draws the version label.
    void Layout();

    // Starts row i of list: a plain file by its path, an archive member from
    // memory by its name. Sets song_loaded; true when the song plays.
    bool PlaySong(IFileList* list, int i);
    // Once per pass: the subtune LEDs and song information while a song
    // plays; the next play-list entry once nothing plays.
    void Update();
    // Once per pass while the screen is on: status LEDs and the panes.
    void Draw();
    // The level meters and the spectrum from the samples about to play.
    void UpdateMeters();
    // Reads the song information again while refreshes are pending, and
    // scrolls values longer than 16 characters.
    void UpdateInfo();
    // Saves a play list that has entries as the first free "playlist<n>.vpl"
    // of the music folder; its path, or "" when nothing was written.
    std::string SavePlayList() const;
    // The global actions: volume, repeat, shuffle, seek and subtune, pause,
    // next and previous, screenshot and stereo blend.
    void HandleKey(int action);

    ScreenSettings settings; // what the screen copies
    MusicPlayer* player = nullptr;
    PlayList* playlist = nullptr;
    FileList* file_list = nullptr;
    SaveList* save_list = nullptr;
    SongInfoPane* info_pane = nullptr;
    LedControl* led_pane = nullptr;
    Equalizer* equalizer = nullptr;
    ListPane* list_pane = nullptr;
    Config theme;
    Config user_settings;
    bool repeat = false;
    bool shuffle = false;
    bool cpu_scaling = false;
    bool song_loaded = false;
    int hmargin = 0;
    int vmargin = 0;
    int spacing = 0;

  private:
    void InitSettings(const char* theme_path);
    void ShowSubtune();
    // The subtune counter unlit: no song is current.
    void ClearSubtune();
    // What a song that ended leaves: play icon, counter, information, meters.
    void ShowSongEnded();
    // The two level meters.
    void SetMeters(int left, int right);
    void ReportFailedStart();
    bool PlayArchiveMember(const std::string& name, const std::string& path, int archive_index,
                           int length, int subtune);

    static constexpr int kInfoSlots = 5;
    std::string led_bitmap_path_;
    std::string directory_;
    int default_length_ = 0;
    std::string info_values_shown_[kInfoSlots];
    int info_lengths_[kInfoSlots] = {};
    int info_offsets_[kInfoSlots] = {};
    int info_count_shown_ = 0;
    int info_refresh_ = 0;
    int pause_blink_ = 0;
    int loaded_shown_ = 0;
    int seconds_shown_ = -1;
    int update_counter_ = 1;
    int16_t peek_samples_[4096] = {};
    int16_t mono_samples_[1024] = {};
};

// The one application object; set by main right after construction.
extern PlayerApp* the_app;

// The busy indicator that main installs with set_busy_handler: LED 197 on
// the_app's LED pane, redrawn at once. Does nothing before the_app exists.
void show_busy(int busy);

// The companion track list of an archive member: the member with the song's
// path inside the archive and the extension "m3u" (dir/Song.KSS gives
// dir/Song.m3u), and the temporary file it is written to, named from its
// lower-cased base name like the song's own copy (.tmpsongs/tmp_song.m3u).
std::string companion_member_name(const std::string& member);
std::string companion_temp_path(const std::string& member);
// True for the names whose plug-in reads a companion track list.
bool wants_companion(const char* name);
