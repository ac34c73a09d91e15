#include "plugins/modplugin/modplugin.h"

#include <libmodplug/modplug.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "player/plugin_helpers.h"
#include "plugins/modplugin/module_types.h"

namespace modplugin {

namespace {

struct ModuleDeleter {
    void operator()(ModPlugFile* module) const { ModPlug_Unload(module); }
};
using Module = std::unique_ptr<ModPlugFile, ModuleDeleter>;

constexpr int kClockMhz = 264;

const char* const kExtensions[] = {".669", ".amf", ".ams", ".dbm", ".dmf", ".dsm", ".far", ".it",
                                   ".j2b", ".mdl", ".med", ".mod", ".mt2", ".mtm", ".psm",
                                   ".ptm", ".s3m", ".stm", ".ult", ".umx", ".xm"};
// Amiga collections put the format before the name ("MED.song"); the other
// Amiga prefixes belong to the Amiga plug-in's players.
const char* const kAmigaPrefixes[] = {"med.", "mmd0.", "mmd1.", "mmd2.", "mmd3.", "dbm."};

Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];
Module module;
ModPlug_Settings settings;

// The mixer setting every module is loaded with; the loop count stays as the
// library has it (no looping).
void apply_settings()
{
    ModPlug_GetSettings(&settings);
    settings.mFlags = MODPLUG_ENABLE_OVERSAMPLING | MODPLUG_ENABLE_NOISE_REDUCTION |
                      MODPLUG_ENABLE_REVERB | MODPLUG_ENABLE_MEGABASS | MODPLUG_ENABLE_SURROUND;
    settings.mChannels = 2;
    settings.mBits = 16;
    settings.mFrequency = plugin.frequency;
    settings.mResamplingMode = MODPLUG_RESAMPLE_LINEAR;
    settings.mReverbDepth = 40;
    settings.mReverbDelay = 80;
    settings.mBassAmount = 40;
    settings.mBassRange = 40;
    settings.mSurroundDepth = 40;
    settings.mSurroundDelay = 10;
    ModPlug_SetSettings(&settings);
}

void close_song()
{
    module.reset();
    clear_song_info(plugin);
    plugin.subtune = 0;
    plugin.length = 0;
    plugin.subtunes = 0;
}

int init_data(const char* name, const uint8_t* data, int size)
{
    close_song();
    apply_settings();
    module.reset(ModPlug_Load(data, size));
    if (!module) {
        fprintf(stderr, "modplugin::init_data - Couldn't load data\n");
        return -1;
    }
    const char* title = ModPlug_GetName(module.get());
    const bool has_title = title && *title;
    info_keys[0] = has_title ? "Name" : "File";
    info_values[0] = has_title ? title : name;
    info_keys[1] = "Format";
    info_values[1] = module_type_name(ModPlug_GetModuleType(module.get()));
    plugin.info_count = 2;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;

    plugin.length = ModPlug_GetLength(module.get());
    plugin.subtunes = 1;
    plugin.subtune = 0;
    plugin.clockfreq = kClockMhz;
    return 0;
}

// The player ends the song at its length. A module the library gives no
// length would play silence for ever, so it ends when nothing is rendered.
int fill_buffer(uint8_t* buffer, int bytes)
{
    if (!module || bytes <= 0)
        return 0;
    const int rendered = ModPlug_Read(module.get(), buffer, bytes);
    if (rendered <= 0 && plugin.length == 0)
        return 0;
    const int written = rendered > 0 ? rendered : 0;
    memset(buffer + written, 0, static_cast<size_t>(bytes - written));
    return bytes;
}

// A module with Startrekker's AM companion beside it is the Amiga plug-in's:
// the library would play its synthesised instruments as silence.
bool has_amiga_prefix(const char* name)
{
    const char* base = after_last_slash(name);
    for (const char* prefix : kAmigaPrefixes)
        if (strncasecmp(base, prefix, std::strlen(prefix)) == 0 && base[std::strlen(prefix)] != '\0')
            return true;
    return false;
}

int can_handle(const char* name)
{
    return (has_any_extension(name, kExtensions) || has_amiga_prefix(name)) &&
           startrekker_companion(name) == StartrekkerCompanion::kNone;
}

}  // namespace

Plugin* get_plugin()
{
    plugin = Plugin{};
    plugin.name = "modplug";
    plugin.init_data = init_data;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    return &plugin;
}

}  // namespace modplugin
