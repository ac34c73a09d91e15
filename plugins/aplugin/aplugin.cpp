#include "plugins/aplugin/aplugin.h"

#include <adplug/adplug.h>
#include <adplug/database.h>
#include <adplug/emuopl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/aplugin/file_checks.h"
#include "plugins/aplugin/player_factory.h"
#include "plugins/aplugin/song_trial.h"
#include "plugins/aplugin/tick_span.h"

namespace aplugin {

namespace {

constexpr int kInfoRows = 4;
constexpr int kClockMhz = 372;

Plugin plugin;
std::string info_keys[kInfoRows];
std::string info_values[kInfoRows];

// One emulator for every song: 16-bit mono at its own rate. Made with the
// first song (its tables take a while to build), kept for the run.
std::unique_ptr<CEmuopl> emulator;
CAdPlugDatabase* database = nullptr;  // made on the first song, kept for the run
std::unique_ptr<CPlayer> player;
std::string song_path;
std::string file_name;
TickClock ticks;
int64_t until_tick = 0;  // emulator samples before the player's next tick
int64_t played = 0;      // emulator samples since the song or subtune started
// Set when a tick said the song is over, or would fall past the trial's
// length scan (at scanned_ms, or at its limit): the trial played no further,
// and later ticks hang some players, so none follow.
bool song_over = false;
unsigned long scanned_ms = 0;

void load_database_once()
{
    if (database)
        return;
    database = new CAdPlugDatabase;
    database->load("adplug.db");  // without it the players just know less
    CAdPlug::set_database(database);
}

// Title (or the file name), then author, description and type where set.
// Returns the number of rows.
int fill_info(const char* author_key)
{
    int row = 0;
    auto add = [&row](const char* key, const std::string& value) {
        info_keys[row] = key;
        info_values[row] = value;
        row++;
    };
    const std::string title = player->gettitle();
    if (title.empty())
        add("File", file_name);
    else
        add("Title", title);
    for (const auto& [key, value] : {std::pair<const char*, std::string>{author_key, player->getauthor()},
                                     {"Description", player->getdesc()},
                                     {"Format", player->gettype()}})
        if (!value.empty())
            add(key, value);
    return row;
}

// Plays the first tick of a (sub)song and times the next one.
void start_ticking()
{
    song_over = !player->update();
    ticks.reset();
    until_tick = ticks.next(player->getrefresh());
    played = 0;
}

// The rows are four, so not the shared five-row clear.
void close_song()
{
    player.reset();
    for (int i = 0; i < kInfoRows; i++) {
        info_keys[i].clear();
        info_values[i].clear();
    }
    plugin.info_count = 0;
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
}

int init_file(const char* path)
{
    close_song();
    load_database_once();
    if (!emulator)
        emulator = std::make_unique<CEmuopl>(kEmulatorRate, true, false);
    plugin.clockfreq = kClockMhz;

    if (const char* fault = file_fault(path)) {
        fprintf(stderr, "aplugin::init_file - %s\n", fault);
        return -1;
    }
    const SongTrial trial = try_song(path, -1);
    CProvider_Filesystem provider;
    if (trial.loaded)
        player.reset(create_player(path, emulator.get(), provider));
    if (!player) {
        fprintf(stderr, "aplugin::init_file - %s\n", trial.loaded ? "Couldn't load file!" : trial.failure);
        return -1;
    }
    song_path = path;
    file_name = after_last_slash(path);
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    plugin.info_count = fill_info("Artist");
    scanned_ms = trial.length_ms;
    plugin.length = static_cast<int>(trial.length_ms);
    plugin.subtunes = static_cast<int>(player->getsubsongs());
    start_ticking();
    return 0;
}

// The subsong's length scan runs in a child first too; a subsong that fails
// there ends the song.
int start_subtune(int subtune)
{
    const SongTrial trial = try_song(song_path, subtune);
    if (!trial.loaded) {
        fprintf(stderr, "aplugin::set_position - %s\n", trial.failure);
        close_song();
        return 0;
    }
    player->rewind(subtune);
    fill_info("Author");
    plugin.subtune = subtune;
    scanned_ms = trial.length_ms;
    plugin.length = static_cast<int>(trial.length_ms);
    start_ticking();
    return subtune;
}

// Plays the tick that falls on sample `at` of the (sub)song; false when it
// says the song is over, or when it lies where the length scan did not go.
bool tick(double at)
{
    return at < double(kLongestScanSamples) && player->update();
}

// Ticks the (sub)song from its start, unheard, by the playing clock until
// the target sample; false when a tick on the way says the song is over.
bool replay_to(int64_t target)
{
    player->rewind(plugin.subtune);
    for (double at = 0; at < double(target); at += tick_span(player->getrefresh()))
        if (!tick(at))
            return false;
    return true;
}

// Silent replay to the target; a target before the start stops at the start,
// one at or past the song's end ends it. The replay ends within one tick of
// the target, so the next tick plays at once (at the start that is exactly
// the first tick).
int seek(int ms)
{
    const int64_t now_ms = played * 1000 / kEmulatorRate;
    const int64_t target_ms = now_ms + ms < 0 ? 0 : now_ms + ms;
    song_over = target_ms >= int64_t(scanned_ms);
    if (!song_over)
        song_over = !replay_to(target_ms * kEmulatorRate / 1000);
    ticks.reset();
    until_tick = 0;
    played = target_ms * kEmulatorRate / 1000;
    return static_cast<int>(target_ms - now_ms);
}

int set_position(int ms, int subtune)
{
    if (!player)
        return 0;
    return ms != 0 ? seek(ms) : start_subtune(subtune);
}

// Renders up to each tick, plays the tick, and carries what is left of the
// span over to the next call. Ticks may come faster than samples. The song
// ends at the tick that says so: what was rendered up to it is returned,
// then nothing. The engine's buffers are aligned for 16 bits.
int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!player || bytes <= 0 || song_over)
        return 0;
    short* const start = reinterpret_cast<short*>(buffer);
    short* out = start;
    int64_t due = bytes / 2;
    while (until_tick < due) {
        if (until_tick > 0)
            emulator->update(out, static_cast<int>(until_tick));
        out += until_tick;
        due -= until_tick;
        if (!tick(double(played + (out - start)))) {
            song_over = true;
            played += out - start;
            return static_cast<int>(out - start) * 2;
        }
        until_tick = ticks.next(player->getrefresh());
    }
    if (due > 0)
        emulator->update(out, static_cast<int>(due));
    until_tick -= due;
    played += bytes / 2;
    return bytes;
}

// The names some player row of the table takes.
int can_handle(const char* name)
{
    for (const PlayerRow* row = kPlayerTable; row->factory; row++)
        if (row_takes(*row, name))
            return 1;
    return 0;
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "adplug";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = kEmulatorRate;
    plugin.channels = 1;
    return &plugin;
}

}  // namespace aplugin
