#include "plugins/sidplugin/sidplugin.h"

#include <sidplay/player.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/sidplugin/sid_fingerprint.h"
#include "plugins/sidplugin/song_lengths.h"

namespace sidplugin {

namespace {

extern Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

// libsidplay 1 keeps its emulator in globals: one engine for the whole run.
std::unique_ptr<emuEngine> engine;
std::unique_ptr<sidTune> tune;
bool song_ready = false;
uint16_t song_number = 0;  // 1-based, as the library counts songs

SongLengthDatabase database;
const SongLengthEntry* length_list = nullptr;  // the current tune's, or NULL

// Clears song_ready; creates and configures the engine on first use.
void init_engine()
{
    song_ready = false;
    if (engine)
        return;
    engine = std::make_unique<emuEngine>();
    if (!engine->verifyEndianess())
        std::exit(1);
    emuConfig config;
    engine->getConfig(config);
    config.frequency = uword(plugin.frequency);
    config.bitsPerSample = SIDEMU_16BIT;
    config.sampleFormat = SIDEMU_SIGNED_PCM;
    config.channels = plugin.channels == 2 ? SIDEMU_STEREO : SIDEMU_MONO;
    engine->setConfig(config);
}

const SongLengthEntry* lookup_songlength(const uint8_t* data, int size)
{
    uint8_t digest[16];
    if (!sid_fingerprint(data, size_t(size), digest))
        return nullptr;
    uint32_t words[4];
    digest_words(digest, words);
    return database.Find(words);
}

void update_length()
{
    const int seconds = length_list ? database.Seconds(*length_list, plugin.subtune) : -1;
    plugin.length = seconds < 0 ? -1 : seconds * 1000;
}

bool has_text(const char* text)
{
    return text && *text;
}

void fill_info(const char* name, const sidTuneInfo& info)
{
    int row = 0;
    auto add = [&row](const char* key, const char* value) {
        info_keys[row] = key;
        info_values[row] = value;
        row++;
    };
    if (has_text(info.nameString))
        add("Name", info.nameString);
    else
        add("File", get_basename(name));
    if (has_text(info.authorString))
        add("Author", info.authorString);
    if (has_text(info.copyrightString))
        add("Copyright", info.copyrightString);
    if (has_text(info.speedString))
        add("Speed", info.speedString);
    add("Format", has_text(info.formatString) ? info.formatString : "SID");
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    plugin.info_count = row;
}

int init_data(const char* name, const uint8_t* data, int size)
{
    init_engine();
    tune.reset();
    length_list = nullptr;
    if (!data || size <= 0)
        return -1;
    auto loaded = std::make_unique<sidTune>(data, udword(size));
    if (!loaded->getStatus())
        return -1;
    tune = std::move(loaded);

    sidTuneInfo info;
    tune->getInfo(info);
    fill_info(name ? name : "", info);
    plugin.subtunes = info.songs;
    plugin.subtune = info.startSong - 1;
    length_list = lookup_songlength(data, size);
    update_length();

    song_number = info.startSong;
    if (!sidEmuInitializeSong(*engine, *tune, song_number))
        return -3;
    song_ready = true;
    return 0;
}

// No seeking; ms == 0 starts a song of the current tune.
int set_position(int ms, int subtune)
{
    if (ms != 0 || !tune)
        return 0;
    song_number = uint16_t(subtune + 1);
    init_engine();
    song_ready = sidEmuInitializeSong(*engine, *tune, song_number);
    plugin.subtune = subtune;
    update_length();
    return subtune;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!song_ready || bytes <= 0)
        return 0;
    sidEmuFillBuffer(*engine, *tune, buffer, udword(bytes));
    return bytes;
}

// Only the exact lower-case extension.
int can_handle(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot, ".sid") == 0;
}

Plugin plugin;

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "sidplay";
    plugin.init_data = init_data;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.frequency = 44100;
    plugin.channels = 1;
    plugin.clockfreq = 384;
    length_list = nullptr;
    database.LoadFromWorkingDirectory();
    return &plugin;
}

}  // namespace sidplugin
