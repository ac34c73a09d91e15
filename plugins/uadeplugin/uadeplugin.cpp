#include "plugins/uadeplugin/uadeplugin.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/formats_database.h"
#include "player/plugin_helpers.h"
#include "plugins/uadeplugin/amiga_core.h"
#include "plugins/uadeplugin/eagleplayer.h"
#include "plugins/uadeplugin/filemagic.h"
#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uade_bridge.h"
#include "plugins/uadeplugin/uade_flags.h"
#include "plugins/uadeplugin/uade_ipc.h"

namespace uadeplugin {

namespace {

extern Plugin plugin;
std::string info_keys[kMaxInfo];
std::string info_values[kMaxInfo];

FormatsDatabase formats;
bool first_start = true;
pthread_t emulator_thread;
bool thread_running = false;
UadeIpc endpoint;
EpOptions options;
// The score's lowest subsong: the record counts subtunes from 0 at it.
std::atomic<int> subsong_minimum{0};

constexpr size_t kMaxNameChars = 255;
constexpr const char* kConf = "eagleplayer.conf";

// The record's subtune fields are written on the emulator thread while the
// audio thread reads them: whole aligned words, stored atomically.
void store_word(int* field, int value)
{
    __atomic_store_n(field, value, __ATOMIC_RELAXED);
}

int load_word(const int* field)
{
    return __atomic_load_n(field, __ATOMIC_RELAXED);
}

// Text between the start and the first '.', leading dots skipped.
std::string first_token(const std::string& name)
{
    const size_t begin = name.find_first_not_of('.');
    if (begin == std::string::npos)
        return "";
    return name.substr(begin, name.find('.', begin) - begin);
}

int can_handle(const char* name)
{
    const std::string base = std::string(get_basename(name)).substr(0, kMaxNameChars);
    if (formats.Contains(first_token(base).c_str()))
        return 1;
    const char* dot = std::strrchr(name, '.');
    return formats.Contains(dot ? dot + 1 : "");
}

// Reads members until all are read or a read gives nothing.
size_t atomic_fread(void* destination, size_t member_size, size_t count, FILE* file)
{
    size_t done = 0;
    while (done < count) {
        const size_t got = std::fread(static_cast<char*>(destination) + done * member_size, member_size,
                                      count - done, file);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The content detector's name for the file; nullopt when it cannot be read.
std::optional<std::string> detect_content(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        std::fprintf(stderr, "uade_analyze_format - Cannot load %s\n", path.c_str());
        return std::nullopt;
    }
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    std::vector<uint8_t> buffer(kMagicBytes, 0);
    const size_t read = atomic_fread(buffer.data(), 1, buffer.size(), file.get());
    if (read == 0)
        return std::nullopt;
    return uade_filemagic(buffer.data(), read, size);
}

// The Amiga player of the file: by content, name prefix and extension.
std::optional<std::string> uade_analyze_format(const std::string& path, const char* base, int* flags)
{
    if (path.empty() || !base)
        return std::nullopt;
    const std::optional<std::string> content = detect_content(path);
    if (!content)
        return std::nullopt;
    if (*content == "reject" || *content == "packed")
        return std::nullopt;
    switch (startrekker_companion(path.c_str())) {
    case StartrekkerCompanion::kAm:
        return uade_get_eagleplayer("STAM", kConf, flags, &options);
    case StartrekkerCompanion::kDamaged:
        std::fprintf(stderr, "uade_analyze_format - damaged Startrekker companion: %s.nt\n", path.c_str());
        return std::nullopt;
    default:
        break;
    }

    const std::string name = base;
    std::string prefix, extension;
    if (name.find('.') != std::string::npos) {
        prefix = name.substr(0, name.find('.'));
        extension = name.substr(name.rfind('.') + 1);
    }
    std::optional<std::string> player = uade_get_eagleplayer(prefix, kConf, flags, &options);
    if (!player)
        player = uade_get_eagleplayer(extension, kConf, flags, &options);
    if ((!player || !(*flags & kFlagDetectFormatByName)) && !content->empty()) {
        int content_flags = 0;
        EpOptions content_options;
        if (std::optional<std::string> by_content =
                uade_get_eagleplayer(*content, kConf, &content_flags, &content_options)) {
            player = by_content;
            *flags = content_flags;
            options = content_options;
        }
    }
    return player;
}

void send_start_commands(int flags)
{
    if (flags & kFlagIgnorePlayerCheck)
        uade_handle_command(8);
    if (flags & kFlagBrokenSongEnd)
        uade_handle_command(9);
    if (flags & kFlagSpeedHack)
        uade_handle_command(14);
}

void uade_send_ep_options(const EpOptions& buffer)
{
    for (int at = 0; at < buffer.used; at += int(std::strlen(buffer.texts + at)) + 1)
        add_ep_option(buffer.texts + at);
}

void* core_thread(void*)
{
    uade_core_run();
    return nullptr;
}

bool start_thread()
{
    pthread_attr_t attributes;
    sched_param parameter;
    pthread_attr_init(&attributes);
    pthread_attr_getschedparam(&attributes, &parameter);
    parameter.sched_priority = 0;
    pthread_attr_setschedparam(&attributes, &parameter);
    thread_running = pthread_create(&emulator_thread, &attributes, core_thread, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return thread_running;
}

void fill_info(const char* base, const char* format, const std::string& player)
{
    info_keys[0] = "File";
    info_values[0] = base;
    info_keys[1] = "Format";
    info_values[1] = *format ? format : "UADE";
    info_keys[2] = "Player";
    info_values[2] = player;
    plugin.info_keys = info_keys;
    plugin.info_values = info_values;
    plugin.info_count = 3;
}

int init_file(const char* path)
{
    if (first_start) {
        // Without its configuration the core stays unstarted: this song is
        // refused and the next one tries again.
        if (uade_core_init("uaerc") != 0) {
            std::fprintf(stderr, "init_file - the Amiga machine cannot start without uaerc: %s\n", path);
            return -1;
        }
        first_start = false;
    } else {
        memory_reinit();
        rebuild_table68k();
    }
    plugin.clockfreq = std::strstr(path, "mdat") ? 384 : 336;
    int flags = 0;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const std::optional<std::string> player = uade_analyze_format(path, base, &flags);
    if (!player) {
        std::fprintf(stderr, "init_file - could not find player for: %s\n", path);
        return -1;
    }
    std::fprintf(stderr, "init_file - player: %s\n", player->c_str());

    std::string module = path;
    for (char& c : module)
        if (c == '\\')
            c = '/';
    // A bare name is in the working directory: its folder is ".".
    if (module.find('/') == std::string::npos)
        module = "./" + module;
    const bool custom = *player == "custom";
    const bool loaded = custom ? uade_load_song("", "score", module)
                               : uade_load_song(module, "score", "players/" + *player);
    if (!loaded)
        return -2;

    plugin.length = -1;
    store_word(&plugin.subtunes, 1);
    store_word(&plugin.subtune, 0);
    subsong_minimum = 0;
    fill_info(base, custom ? "Amiga Custom" : "", *player);
    send_start_commands(flags);
    uade_send_ep_options(options);
    if (!start_thread()) {
        std::fprintf(stderr, "init_file - could not start the emulator thread\n");
        uae_quit();
        return -4;
    }
    return 0;
}

// The machine's sound as it is finished; silence only when the machine has
// given none for a while before its first sound.
int fill_buffer(uint8_t* buffer, int bytes)
{
    const int copied = read_sound_buffer(buffer, bytes);
    if (copied > 0 || quit_program)
        return copied;
    std::memset(buffer, 0, size_t(bytes));
    return bytes;
}

int set_position(int ms, int subtune)
{
    if (ms != 0)
        return 0;
    store_word(&plugin.subtune, subtune);
    uade_change_subsong(subtune + subsong_minimum);
    return 1;
}

void close_song()
{
    if (thread_running) {
        uae_quit();
        flush_sound();
        pthread_join(emulator_thread, nullptr);
        thread_running = false;
    }
    memory_cleanup();
    free_table68k();
    clear_song_info(plugin);
    plugin.length = 0;
    store_word(&plugin.subtunes, 0);
    store_word(&plugin.subtune, 0);
}

// The score's report, in its own numbering from `minimum`.
void subsong_info(int minimum, int maximum, int current)
{
    subsong_minimum = minimum;
    const int count = maximum - minimum + 1;
    store_word(&plugin.subtunes, count > 0 ? count : 1);
    store_word(&plugin.subtune, current > minimum ? current - minimum : 0);
}

bool next_subtune()
{
    const int subtune = load_word(&plugin.subtune);
    if (subtune >= load_word(&plugin.subtunes) - 1)
        return false;
    store_word(&plugin.subtune, subtune + 1);
    uade_change_subsong(subtune + 1 + subsong_minimum, false);
    return true;
}

Plugin plugin;

}  // namespace

Plugin* get_plugin()
{
    if (!amiga_core::available())
        return nullptr;
    if (!formats.Load("[UADE]", "formats.db"))
        std::exit(-1);
    uade_set_peer(&endpoint, 1, "client", "server");
    BridgeCallbacks callbacks;
    callbacks.subsong_info = subsong_info;
    callbacks.next_subtune = next_subtune;
    uade_set_callbacks(callbacks);
    plugin = Plugin{};
    plugin.name = "uade";
    plugin.init_file = init_file;
    plugin.set_position = set_position;
    plugin.fill_buffer = fill_buffer;
    plugin.can_handle = can_handle;
    plugin.close_song = close_song;
    plugin.frequency = 44100;
    plugin.channels = 2;
    return &plugin;
}

}  // namespace uadeplugin
