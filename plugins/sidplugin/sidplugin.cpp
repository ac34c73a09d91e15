#include "plugins/sidplugin/sidplugin.h"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidInfo.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>
#include <sidplayfp/builders/resid.h>
#include <sidplayfp/sidplayfp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "player/plugin_helpers.h"
#include "plugins/sidplugin/psid_header.h"
#include "plugins/sidplugin/sid_fingerprint.h"
#include "plugins/sidplugin/song_lengths.h"

namespace sidplugin {

namespace {

extern Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

// A song starts on an engine of its own, so nothing of the last song's
// emulation (filters, resampler, timing) carries over. Init and play run
// inside the emulation, a slice per fill, so a tune whose init never returns
// only stays silent.
struct Engine {
    sidplayfp player;
    ReSIDBuilder builder{"velmora"};
};
std::unique_ptr<Engine> engine;
std::unique_ptr<SidTune> tune;
bool song_ready = false;
std::vector<short> samples;  // the library writes 16-bit words; the caller's buffer may be odd

// The C64's ROM images, read at registration from the working directory
// under the names sidplayfp's users know; empty when absent or of the wrong
// size. Without them libsidplayfp has a KERNAL of its own and no BASIC.
struct Rom {
    const char* name;
    size_t size;
    std::vector<uint8_t> image;
    const uint8_t* data() const { return image.empty() ? nullptr : image.data(); }
};
Rom kernal{"kernal", 8192, {}};
Rom basic{"basic", 8192, {}};
Rom chargen{"chargen", 4096, {}};

void read_rom(Rom& rom)
{
    std::ifstream in(rom.name, std::ios::binary);
    rom.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (rom.image.size() != rom.size)
        rom.image.clear();
}

// A tune that runs in BASIC needs the real BASIC and KERNAL: the names of
// those missing, or an empty text.
std::string missing_roms(const SidTuneInfo& info)
{
    if (info.compatibility() != SidTuneInfo::COMPATIBILITY_BASIC)
        return "";
    std::string missing;
    for (const Rom* rom : {&basic, &kernal})
        if (!rom->data())
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + rom->name + "\"";
    return missing;
}

SongLengthDatabase database;
const SongLengthEntry* length_list = nullptr;  // the current tune's, or NULL

// The configuration follows the tune: its header picks the SID model and the
// C64's clock, PAL and the 6581 where it names neither.
void configure(Engine& e)
{
    e.player.setRoms(kernal.data(), basic.data(), chargen.data());
    e.builder.create(e.player.info().maxsids());
    e.builder.filter(true);
    SidConfig config = e.player.config();
    config.frequency = uint_least32_t(plugin.frequency);
    config.playback = plugin.channels == 2 ? SidConfig::STEREO : SidConfig::MONO;
    config.sidEmulation = &e.builder;
    config.defaultC64Model = SidConfig::PAL;
    config.forceC64Model = false;
    config.defaultSidModel = SidConfig::MOS6581;
    config.forceSidModel = false;
    config.samplingMethod = SidConfig::INTERPOLATE;
    config.fastSampling = true;
    config.powerOnDelay = 0;  // the same samples every time a song starts
    e.player.config(config);
}

const SongLengthEntry* lookup_songlength(const uint8_t* data, int size)
{
    uint8_t digest[16];
    if (database.key() == SongLengthKey::WholeFile)
        whole_file_md5(data, size_t(size), digest);
    else if (!sid_fingerprint(data, size_t(size), digest))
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

const char* info_string(const SidTuneInfo& info, unsigned index)
{
    return index < info.numberOfInfoStrings() ? info.infoString(index) : "";
}

// Name, author and release line of the header, the speed the engine found for
// the start song (when it started), and the file format.
void fill_info(const char* name, const SidTuneInfo& info, const char* speed)
{
    int row = 0;
    auto add = [&row](const char* key, const char* value) {
        info_keys[row] = key;
        info_values[row] = value;
        row++;
    };
    if (has_text(info_string(info, 0)))
        add("Name", info_string(info, 0));
    else
        add("File", get_basename(name));
    if (has_text(info_string(info, 1)))
        add("Author", info_string(info, 1));
    if (has_text(info_string(info, 2)))
        add("Copyright", info_string(info, 2));
    if (has_text(speed))
        add("Speed", speed);
    add("Format", has_text(info.formatString()) ? info.formatString() : "SID");
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    plugin.info_count = row;
}

// Starts song (1-based) of the current tune on a new C64.
bool start_song(unsigned song)
{
    engine = std::make_unique<Engine>();
    configure(*engine);
    tune->selectSong(song);
    song_ready = engine->player.load(tune.get());
    return song_ready;
}

int init_data(const char* name, const uint8_t* data, int size)
{
    song_ready = false;
    engine.reset();
    tune.reset();
    length_list = nullptr;
    PsidLayout layout;
    if (size <= 0 || !check_psid_header(data, size_t(size), &layout))
        return -1;
    auto loaded = std::make_unique<SidTune>(data, uint_least32_t(size));
    if (!loaded->getStatus())
        return -1;
    const std::string missing = missing_roms(*loaded->getInfo());
    if (!missing.empty()) {
        fprintf(stderr, "sidplugin::init_data - The tune runs in C64 BASIC: ROM images missing in the working directory: %s\n",
                missing.c_str());
        return -1;
    }
    tune = std::move(loaded);

    const SidTuneInfo& info = *tune->getInfo();
    const unsigned start = info.startSong();
    const bool started = start_song(start);
    fill_info(name ? name : "", info, started ? engine->player.info().speedString() : "");
    plugin.subtunes = int(info.songs());
    plugin.subtune = int(start) - 1;
    length_list = lookup_songlength(data, size);
    update_length();
    return started ? 0 : -3;
}

// No seeking; ms == 0 starts a song of the current tune.
int set_position(int ms, int subtune)
{
    if (ms != 0 || !tune)
        return 0;
    start_song(unsigned(subtune + 1));
    plugin.subtune = subtune;
    update_length();
    return subtune;
}

int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!song_ready || bytes <= 0)
        return 0;
    const uint_least32_t count = uint_least32_t(bytes / 2);
    samples.resize(count);
    const uint_least32_t made = count ? engine->player.play(samples.data(), count) : 0;
    if (count && made == 0) {
        // The emulated CPU jammed: the song cannot go on.
        song_ready = false;
        return 0;
    }
    std::memset(samples.data() + made, 0, (count - made) * sizeof(short));
    for (uint_least32_t i = 0; i < count; i++) {
        const uint16_t word = uint16_t(samples[i]);
        buffer[2 * i] = uint8_t(word);
        buffer[2 * i + 1] = uint8_t(word >> 8);
    }
    if (bytes % 2)
        buffer[bytes - 1] = 0;
    return bytes;
}

int can_handle(const char* name)
{
    return has_extension(name, ".sid");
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
    for (Rom* rom : {&kernal, &basic, &chargen})
        read_rom(*rom);
    return &plugin;
}

}  // namespace sidplugin
