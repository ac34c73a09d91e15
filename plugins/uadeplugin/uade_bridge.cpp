#include "plugins/uadeplugin/uade_bridge.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugins/uadeplugin/amiga_core.h"
#include "plugins/uadeplugin/eagleplayer.h"
#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uade_flags.h"
#include "plugins/uadeplugin/uade_ipc.h"

namespace uadeplugin {

std::atomic<int> quit_program{1};
std::atomic<int> uade_reboot{1};
std::atomic<int> uade_audio_output{0};
std::atomic<int> uade_audio_skip{0};
std::atomic<int> uade_time_critical{0};
std::atomic<int> uade_debug{0};

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

constexpr size_t kLoadPiece = 4096;
constexpr uint32_t kHunkHeader = 0x3F3;
constexpr uint32_t kProbeStep = 0x10000;
constexpr uint32_t kStackTop = 0x8500;

BridgeCallbacks callbacks;
// A subsong asked for from any thread, written into emulated memory on the
// emulator thread at its next poll; -1 when none.
std::atomic<int64_t> pending_subsong{-1};
UadeIpc core_endpoint;
EpOptions core_options;
uint32_t highmem = 0;
bool memory_held = false, table_held = false;

struct SongRecord {
    std::string player, module, score;
} song;
std::string player_dir;

File open_file(const std::string& name)
{
    return File(std::fopen(name.c_str(), "rb"), std::fclose);
}

// Copies the file from its position into emulated memory at destination, at
// most limit bytes, and counts the rest; the file's remaining size.
int64_t uade_safe_load(uint32_t destination, FILE* file, int64_t limit)
{
    if (limit <= 0)
        return 0;
    uint8_t piece[kLoadPiece];
    int64_t total = 0;
    bool copying = true;
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        const size_t room = size_t(std::min<int64_t>(int64_t(got), limit - total));
        if (copying && room > 0) {
            const uint64_t at = uint64_t(destination) + uint64_t(total);
            if (at + room <= UINT32_MAX && amiga_core::valid_address(uint32_t(at), uint32_t(room))) {
                std::memcpy(amiga_core::real_address(uint32_t(at)), piece, room);
            } else {
                std::fprintf(stderr, "uadecore: Invalid load range [%llx,%llx).\n", (unsigned long long)at,
                             (unsigned long long)(at + room));
                copying = false;
            }
        }
        copying = copying && room == got;
        total += int64_t(got);
    }
    return total;
}

int64_t uade_safe_load_name(uint32_t destination, const std::string& name, const char* kind, int64_t limit)
{
    File file = open_file(name);
    if (!file) {
        std::fprintf(stderr, "uadecore: Could not load %s %s.\n", kind, name.c_str());
        return 0;
    }
    return uade_safe_load(destination, file.get(), limit);
}

// A text of emulated memory, checked first; empty when invalid.
bool read_string(uint32_t address, std::string* text)
{
    if (!uade_valid_string(address))
        return false;
    text->assign(reinterpret_cast<const char*>(amiga_core::real_address(address)));
    return true;
}

// False (logged) when there is too little memory to play.
bool probe_highmem()
{
    highmem = 0;
    while (highmem < amiga::kMaxHighmem && amiga_core::valid_address(0, highmem + kProbeStep))
        highmem += kProbeStep;
    if (highmem < amiga::kMinHighmem) {
        std::fprintf(stderr, "uadecore: There must be at least 512 KiB of amiga memory (%u bytes found).\n",
                     highmem);
        return false;
    }
    if (highmem < amiga::kMaxHighmem)
        std::fprintf(stderr, "uadecore: Warning: highmem == 0x%x (< 0x200000)!\n", highmem);
    return true;
}

bool load_player(uint32_t* reloc_address, uint32_t* relocated)
{
    const int64_t limit = int64_t(highmem) - amiga::kPlayer;
    const int64_t size = uade_safe_load_name(amiga::kPlayer, song.player, "player", limit);
    if (size > limit) {
        std::fprintf(stderr, "uadecore: Player %s too big a file (%lld bytes).\n", song.player.c_str(),
                     (long long)size);
        return false;
    }
    if (size == 0) {
        std::fprintf(stderr, "uadecore: Cannot load %s file.\n", song.player.c_str());
        return false;
    }
    uade_put_long(amiga::kPlayerAddress, amiga::kPlayer);
    const uint8_t* begin = amiga_core::real_address(amiga::kPlayer);
    *relocated = uade_calc_reloc_size(begin, begin + size);
    if (*relocated == 0) {
        std::fprintf(stderr, "uadecore: Problem with reloc calculation.\n");
        return false;
    }
    *reloc_address = ((amiga::kPlayer + uint32_t(size)) & 0x7FFFF000) + 0x4000;
    return true;
}

bool load_module(uint32_t module_address)
{
    const int64_t limit = int64_t(highmem) - module_address;
    const int64_t bytes = uade_safe_load_name(module_address, song.module, "module", limit);
    if (bytes > limit) {
        std::fprintf(stderr, "uadecore: Module %s too big a file (%lld bytes).\n", song.module.c_str(),
                     (long long)bytes);
        return false;
    }
    if (bytes == 0) {
        std::fprintf(stderr, "uadecore: Cannot load %s file.\n", song.module.c_str());
        return false;
    }
    uade_put_long(amiga::kModuleSize, uint32_t(bytes));
    return true;
}

bool place_name_text()
{
    const bool has_module = !song.module.empty();
    const std::string& text = has_module ? song.module : song.player;
    if (text.size() + 1 > amiga::kNameTextSize ||
        !amiga_core::valid_address(amiga::kNameText, uint32_t(text.size() + 1))) {
        std::fprintf(stderr, has_module ? "uadecore: Invalid address for modulename.\n"
                                        : "uadecore: Invalid address for playername.\n");
        return false;
    }
    std::memcpy(amiga_core::real_address(amiga::kNameText), text.c_str(), text.size() + 1);
    uade_put_long(amiga::kNameAddress, amiga::kNameText);
    return true;
}

bool load_score()
{
    File file = open_file(song.score);
    if (!file) {
        std::fprintf(stderr, "uadecore: Can not load score (%s).\n", song.score.c_str());
        return false;
    }
    const int64_t bytes = uade_safe_load(amiga::kScore, file.get(), int64_t(highmem) - amiga::kScore);
    // A larger score would run into the stacks and the player at 0x9000.
    if (bytes > amiga::kMaxScoreBytes) {
        std::fprintf(stderr, "uadecore: Score %s too big a file (%lld bytes).\n", song.score.c_str(),
                     (long long)bytes);
        return false;
    }
    if (int64_t(kStackTop - 0x1000) - bytes < 4096)
        std::fprintf(stderr, "uadecore: Amiga stack overrun warning.\n");
    return true;
}

void set_automatic_song_end(uint32_t possible)
{
    uade_put_long(amiga::kSongEndPossible, possible);
}

void reply_file_size(const std::string& name)
{
    File file(uade_open_amiga_file(name, player_dir), std::fclose);
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) {
        uade_put_long(amiga::kArguments + 4, uint32_t(std::ftell(file.get())));
        uade_put_long(amiga::kArguments + 8, 0xFFFFFFFF);
    } else {
        uade_put_long(amiga::kArguments + 4, 0);
        uade_put_long(amiga::kArguments + 8, 0);
    }
}

void reply_read_part(const std::string& name)
{
    const uint32_t destination = uade_get_u32(amiga::kArguments + 4);
    const uint32_t offset = uade_get_u32(amiga::kArguments + 8);
    const uint32_t length = uade_get_u32(amiga::kArguments + 12);
    File file(uade_open_amiga_file(name, player_dir), std::fclose);
    if (!file) {
        uade_put_long(amiga::kArguments + 16, 0);
        return;
    }
    if (std::fseek(file.get(), long(offset), SEEK_SET) != 0) {
        std::fprintf(stderr, "uadecore: can not fseek to position %u: %s\n", offset, std::strerror(errno));
        uade_put_long(amiga::kArguments + 16, 0);
        return;
    }
    const int64_t read = uade_safe_load(destination, file.get(), length);
    uade_put_long(amiga::kArguments + 16, uint32_t(std::min<int64_t>(length, read)));
}

void reply_information(uint32_t key_address)
{
    const uint32_t destination = uade_get_u32(amiga::kArguments + 4);
    const int32_t maximum = int32_t(uade_get_u32(amiga::kArguments + 8));
    std::string key;
    if (!read_string(key_address, &key)) {
        std::fprintf(stderr, "uadecore: get info: Invalid src: 0x%x\n", key_address);
        return;
    }
    if (maximum <= 0) {
        std::fprintf(stderr, "uadecore: get info: len = %d\n", maximum);
        return;
    }
    if (!amiga_core::valid_address(destination, uint32_t(maximum))) {
        std::fprintf(stderr, "uadecore: get info: Invalid dst: 0x%x\n", destination);
        return;
    }
    if (strcasecmp(key.c_str(), "eagleoptions") != 0) {
        uade_put_long(amiga::kArguments + 8, 0xFFFFFFFF);
        return;
    }
    if (core_options.used == 0) {
        uade_put_long(amiga::kArguments + 8, 0);
    } else if (core_options.used <= maximum) {
        std::memcpy(amiga_core::real_address(destination), core_options.texts, size_t(core_options.used));
        uade_put_long(amiga::kArguments + 8, uint32_t(core_options.used));
    } else {
        std::fprintf(stderr, "uadecore: too long options: %s maxlen = %d\n", core_options.texts, maximum);
        uade_put_long(amiga::kArguments + 8, 0xFFFFFFFF);
    }
}

// Writes a pending subsong change into emulated memory; emulator thread.
void apply_pending_subsong()
{
    const int64_t n = pending_subsong.exchange(-1);
    if (n < 0)
        return;
    uade_put_long(amiga::kSubsong, uint32_t(n));
    uade_put_long(amiga::kToScore, 1);
}

void score_fault(const char* debug_text, const char* reason)
{
    if (uade_debug) {
        std::fprintf(stderr, "%s", debug_text);
        amiga_core::activate_debugger();
    } else {
        uade_song_end(reason, 1);
    }
}

}  // namespace

void uade_set_callbacks(const BridgeCallbacks& c)
{
    callbacks = c;
}

uint32_t uade_highmem()
{
    return highmem;
}

void uade_put_long(uint32_t address, uint32_t value)
{
    if (uint64_t(address) + 4 <= UINT32_MAX && amiga_core::valid_address(address, 4))
        write_be32(amiga_core::real_address(address), value);
    else
        std::fprintf(stderr, "uadecore: Invalid uade_put_long (0x%x).\n", address);
}

uint32_t uade_get_u32(uint32_t address)
{
    if (uint64_t(address) + 4 <= UINT32_MAX && amiga_core::valid_address(address, 4))
        return read_be32(amiga_core::real_address(address));
    std::fprintf(stderr, "uadecore: Invalid uade_get_u32 (0x%x).\n", address);
    return 0;
}

bool uade_valid_string(uint32_t address)
{
    for (uint64_t at = address; at <= UINT32_MAX; at++) {
        if (!amiga_core::valid_address(uint32_t(at), 1)) {
            std::fprintf(stderr, "uadecore: Invalid string at 0x%llx.\n", (unsigned long long)at);
            return false;
        }
        if (*amiga_core::real_address(uint32_t(at)) == 0)
            return true;
    }
    return false;
}

uint32_t uade_calc_reloc_size(const uint8_t* begin, const uint8_t* end)
{
    const auto long_at = [&](int64_t index, uint32_t* value) {
        if (index < 0 || (end - begin) / 4 <= index)
            return false;
        *value = read_be32(begin + 4 * index);
        return true;
    };
    uint32_t header = 0, libraries = 0, table = 0;
    if (!long_at(0, &header) || header != kHunkHeader || !long_at(1, &libraries) || libraries != 0 ||
        !long_at(2, &table))
        return 0;
    const uint32_t hunks = table & 0xFFFF;
    if (hunks == 0)
        return 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < hunks; i++) {
        uint32_t size = 0;
        if (!long_at(5 + int64_t(i), &size))
            return 0;
        total += uint64_t(size & 0xFFFFFF) * 4;
    }
    return total > 0 && total < highmem ? uint32_t(total) : 0;
}

int uade_core_init(const char* config)
{
    song = SongRecord{};
    uade_set_peer(&core_endpoint, 0, "server", "client");
    if (!amiga_core::load_config(config)) {
        std::fprintf(stderr, "uadecore: Could not load uaerc (%s).\n", config);
        return -1;
    }
    uade_reboot = 1;
    init_sound();
    amiga_core::start();
    memory_held = table_held = true;
    return 0;
}

void memory_reinit()
{
    if (!memory_held)
        amiga_core::memory_init();
    memory_held = true;
}

void rebuild_table68k()
{
    if (!table_held)
        amiga_core::cpu_table_init();
    table_held = true;
}

void memory_cleanup()
{
    if (memory_held)
        amiga_core::memory_cleanup();
    memory_held = false;
}

void free_table68k()
{
    if (table_held)
        amiga_core::cpu_table_free();
    table_held = false;
}

bool uade_load_song(const std::string& module, const std::string& score, const std::string& player)
{
    if (score.empty() || player.empty()) {
        std::fprintf(stderr, "uade_load_song: missing %s.\n", score.empty() ? "score name" : "player name");
        return false;
    }
    if (!probe_highmem())
        return false;
    std::memset(amiga_core::real_address(0), 0, highmem);
    song = SongRecord{player, module, score};
    player_dir = uade_dirname(player);
    uade_set_amiga_folders({player_dir, uade_dirname(module.empty() ? player : module)});

    set_automatic_song_end(1);
    for (uint32_t cleared : {0x18Cu, 0x190u, 0x194u, 0x198u})
        uade_put_long(cleared, 0);
    uint32_t reloc_address = 0, relocated = 0;
    if (!load_player(&reloc_address, &relocated))
        return false;
    const uint32_t module_address = ((reloc_address + relocated) & 0x7FFFF000) + 0x2000;
    if (reloc_address >= module_address)
        std::fprintf(stderr, "uadecore: Warning: modaddr <= relocaddr: 0x%x <= 0x%x\n", module_address,
                     reloc_address);
    uade_put_long(amiga::kRelocAddress, reloc_address);
    uade_put_long(amiga::kModuleAddress, module_address);
    uade_put_long(amiga::kModuleSize, 0);
    uade_put_long(amiga::kNameAddress, 0);
    if (!song.module.empty() && !load_module(module_address))
        return false;
    if (!place_name_text() || !load_score())
        return false;

    amiga_core::set_stack_and_pc(amiga::kScore, amiga::kScore);
    for (uint32_t cleared : {amiga::kIgnorePlayerCheck, amiga::kCleared11C, amiga::kSubsong, amiga::kNtsc,
                             0x184u, 0x180u, amiga::kToScore})
        uade_put_long(cleared, 0);
    uade_put_long(amiga::kFirstStack, kStackTop);
    uade_put_long(amiga::kSecondStack, 0x8F00);

    init_sound();
    pending_subsong = -1;
    uade_audio_output = 0;
    uade_reboot = 0;
    uade_audio_skip = 0;
    core_options.used = 0;
    quit_program = 0;
    uade_time_critical = 0;
    amiga_core::reset();
    return true;
}

void uade_handle_command(int command)
{
    switch (command) {
    case 8:
        uade_put_long(amiga::kIgnorePlayerCheck, 1);
        break;
    case 9:
        set_automatic_song_end(0);
        break;
    case 10:
        std::fprintf(stderr, "uadecore: Changing to NTSC mode.\n");
        uade_put_long(amiga::kNtsc, 1);
        break;
    case 11:
    case 12:
        break;
    case 14:
        uade_time_critical = 1;
        break;
    case 16:
        std::fprintf(stderr, "uadecore: Received activate debugger message.\n");
        amiga_core::activate_debugger();
        uade_debug = 1;
        break;
    default:
        std::fprintf(stderr, "uadecore: Received invalid command %d\n", command);
        break;
    }
}

void add_ep_option(const char* text)
{
    const int used = core_options.used;
    uade_add_ep_option(&core_options, text);
    if (core_options.used == used)
        std::fprintf(stderr, "Warning: uade eagleplayer option overflow: %s\n", text);
}

void uade_change_subsong(int n, bool drop_queued)
{
    pending_subsong = uint32_t(n);
    if (drop_queued)
        flush_sound();
}


int uae_quit()
{
    quit_program = 1;
    uade_reboot = 1;
    release_sound();
    return 1;
}

void uade_core_run()
{
    while (!quit_program) {
        while (!uade_reboot && !quit_program)
            amiga_core::run();
        if (uade_reboot)
            return;
    }
}

}  // namespace uadeplugin

using namespace uadeplugin;

bool uade_reboot_requested()
{
    if (pending_subsong >= 0)
        apply_pending_subsong();
    return uade_reboot != 0;
}

bool uade_time_critical_requested()
{
    return uade_time_critical != 0;
}

void uade_sound_frame(const int32_t channels[4])
{
    // Paula's left output carries channels 0 and 3, the right 1 and 2.
    const auto clamp = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
    store_sound_frame(clamp(channels[0] + channels[3]), clamp(channels[1] + channels[2]));
}

void uade_song_end(const char* reason, int kill)
{
    std::fprintf(stderr, "uade_song_end: %s (%d)\n", reason, kill);
    if (!kill && callbacks.next_subtune && callbacks.next_subtune()) {
        uade_audio_output = 1;
        return;
    }
    uade_reboot = 1;
    quit_program = 1;
    uade_audio_output = 1;
    release_sound();
}

void uade_get_amiga_message()
{
    const uint32_t message = uade_get_u32(amiga::kMessage);
    const uint32_t argument = uade_get_u32(amiga::kArguments);
    std::string text;
    switch (message) {
    case 2:
        uade_song_end("player", 0);
        break;
    case 3:
    case 4:
    case 11:
        // The score's text replies are not shown; the name is still checked.
        read_string(argument, &text);
        break;
    case 5: {
        const uint32_t minimum = argument;
        const uint32_t maximum = uade_get_u32(amiga::kArguments + 4);
        const uint32_t current = uade_get_u32(amiga::kArguments + 8);
        if (callbacks.subsong_info)
            callbacks.subsong_info(int(minimum), int(std::max({minimum, maximum, current})), int(current));
        break;
    }
    case 6:
        uade_song_end("module check failed", 1);
        break;
    case 7:
        score_fault("uadecore: Score crashed.\n", "score crashed");
        break;
    case 8:
        score_fault("uadecore: Score is dead.\n", "score died");
        break;
    case 9:
        break;
    case 12:
        if (!read_string(argument, &text)) {
            std::fprintf(stderr, "uadecore: Load name in invalid address range.\n");
        } else if (File file{uade_open_amiga_file(text, player_dir), std::fclose}) {
            const uint32_t destination = uade_get_u32(amiga::kArguments + 4);
            uade_put_long(amiga::kArguments + 8,
                          uint32_t(uade_safe_load(destination, file.get(), int64_t(highmem) - destination)));
        }
        break;
    case 13:
        if (!read_string(argument, &text))
            std::fprintf(stderr, "uadecore: Read name in invalid address range.\n");
        else
            reply_read_part(text);
        break;
    case 14:
        if (!read_string(argument, &text))
            std::fprintf(stderr, "uadecore: Filesize name in invalid address range.\n");
        else
            reply_file_size(text);
        break;
    case 15:
        uade_time_critical = argument != 0;
        break;
    case 16:
        reply_information(argument);
        break;
    case 17:
        uade_audio_output = 1;
        break;
    default:
        std::fprintf(stderr, "uadecore: Unknown message from score (%d)\n", int(message));
        break;
    }
}
