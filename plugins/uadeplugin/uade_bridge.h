// The bridge that runs the Amiga emulator core inside the player: core start,
// song loading into emulated memory, commands, the score's messages, song end
// and subsong changes. The score is the Amiga program that starts the Amiga
// player; it and the bridge share fixed words of emulated memory.
#pragma once

#include <cstdint>
#include <string>

namespace uadeplugin {

// The plug-in's side of the subsong reports; set before a song starts.
struct BridgeCallbacks {
    void (*subsong_info)(int minimum, int maximum, int current) = nullptr;
    // Starts the next subtune; false when there is none.
    bool (*next_subtune)() = nullptr;
};
void uade_set_callbacks(const BridgeCallbacks& callbacks);

// Shared words of emulated memory.
namespace amiga {
constexpr uint32_t kModuleAddress = 0x100, kModuleSize = 0x104, kPlayerAddress = 0x108,
                   kRelocAddress = 0x10C, kFirstStack = 0x110, kSecondStack = 0x114,
                   kIgnorePlayerCheck = 0x118, kCleared11C = 0x11C, kSubsong = 0x120, kNtsc = 0x124,
                   kNameAddress = 0x128, kSongEndPossible = 0x12C, kMessage = 0x200, kArguments = 0x204,
                   kToScore = 0x300, kNameText = 0x400, kScore = 0x1000, kPlayer = 0x9000;
constexpr uint32_t kNameTextSize = 1024;
constexpr uint32_t kMaxScoreBytes = 0x8000;
constexpr uint32_t kMaxHighmem = 0x200000, kMinHighmem = 0x80000;
}  // namespace amiga

// One-time start of the core with its configuration file: 0, or -1 (logged)
// when the file cannot be loaded and the core did not start.
int uade_core_init(const char* config);
void memory_reinit();
void rebuild_table68k();
void memory_cleanup();
void free_table68k();

// Loads score, player and module (none for a custom player) and resets the
// machine; true when loaded. Logs its reason when not.
bool uade_load_song(const std::string& module, const std::string& score, const std::string& player);
void uade_handle_command(int command);
void add_ep_option(const char* text);
// Tells the score to play subsong n (its own numbering): the words are
// written on the emulator thread at its next poll. The queued sound is
// dropped at once, unless the change follows the end of the subsong before,
// whose last sound then still plays. Any thread.
void uade_change_subsong(int n, bool drop_queued = true);
// Stops the song: the CPU run returns within an instruction.
int uae_quit();
// The emulator thread's body: runs the CPU until the song stops.
void uade_core_run();

// Emulated-memory access, checked.
void uade_put_long(uint32_t address, uint32_t value);
uint32_t uade_get_u32(uint32_t address);
bool uade_valid_string(uint32_t address);
// Size of a hunk executable once relocated, or 0 when it is none.
uint32_t uade_calc_reloc_size(const uint8_t* begin, const uint8_t* end);
// The chip memory found at the last load.
uint32_t uade_highmem();

}  // namespace uadeplugin
