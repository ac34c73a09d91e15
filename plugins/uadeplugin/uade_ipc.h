// The message transport between the plug-in and the emulator core, which
// live in one process: two in-memory byte queues, "server" and "client".
// Nothing is sent over them today (the two sides talk by direct calls); the
// message layer is built on them. Also the Amiga-side file lookup.
#pragma once

#include <SDL/SDL_mutex.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player/plugin_helpers.h"

namespace uadeplugin {

struct IpcQueue {
    static constexpr int kCapacity = 8192;
    uint8_t bytes[kCapacity];
    int used = 0;                  // queued bytes, oldest at bytes[0]
    SDL_mutex* mutex = nullptr;    // created on first lock

    IpcQueue() = default;
    IpcQueue(const IpcQueue&) = delete;
    IpcQueue& operator=(const IpcQueue&) = delete;
    ~IpcQueue()
    {
        if (mutex)
            SDL_DestroyMutex(mutex);
    }
};

// "server" or "client" (exact names), creating both queues on first use;
// NULL for any other name.
IpcQueue* uade_ipc_set_input(const char* name);
IpcQueue* uade_ipc_set_output(const char* name);

// Appends what fits of n bytes; the count appended, -1 when the lock fails.
int uade_ipc_write(IpcQueue* queue, const void* bytes, int n);
// Waits (in 5 ms steps) until n bytes are queued, then takes the n oldest;
// n, or -1 when the lock fails. n must not exceed the capacity.
int uade_ipc_read(IpcQueue* queue, void* buffer, int n);
// Queued bytes, or -1 when the lock fails.
int uade_ipc_available(IpcQueue* queue);

// One end of the message layer: where it reads and where it writes.
struct UadeIpc {
    IpcQueue* input = nullptr;
    IpcQueue* output = nullptr;
};
// Sets up an endpoint reading `input` and writing `output`.
void uade_set_peer(UadeIpc* ipc, int is_peer, const char* input, const char* output);

// The lock helpers of the queues: each creates the slot's mutex on first use.
int read_lock(SDL_mutex** slot);
int write_lock(SDL_mutex** slot);
int read_unlock(SDL_mutex** slot);
int write_unlock(SDL_mutex** slot);
void read_wait();

// The directory part of path ("players/x" gives "players", "x" and "/x" give "").
std::string uade_dirname(const std::string& path);

// The folders (and what lies below them) the Amiga side may read: the
// song's and the player's. "" is the working folder.
void uade_set_amiga_folders(const std::vector<std::string>& folders);

// Opens the file the Amiga side names: "ENV:"/"Env:" and "S:" are folders
// under the player's directory; a sample file ("smpl" in its path) that does
// not open is tried as "<dir>/smpl.<base>" and "<dir>/<base>.smpl". A path
// outside the folders given above is refused (logged). NULL when nothing
// opens; the caller closes the file.
FILE* uade_open_amiga_file(const std::string& name, const std::string& player_dir);

// Big-endian 32-bit words into emulated memory (read_be32 reads them).
void write_be32(uint8_t* p, uint32_t value);

}  // namespace uadeplugin
