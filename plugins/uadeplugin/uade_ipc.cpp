#include "plugins/uadeplugin/uade_ipc.h"

#include <SDL/SDL_timer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>
#include <memory>

namespace uadeplugin {

namespace {

IpcQueue* queue_named(const char* name)
{
    // Created on first use and kept for the run.
    static std::unique_ptr<IpcQueue> server = std::make_unique<IpcQueue>();
    static std::unique_ptr<IpcQueue> client = std::make_unique<IpcQueue>();
    if (std::strcmp(name, "server") == 0)
        return server.get();
    if (std::strcmp(name, "client") == 0)
        return client.get();
    return nullptr;
}

int lock(SDL_mutex** slot)
{
    if (!*slot)
        *slot = SDL_CreateMutex();
    return *slot && SDL_mutexP(*slot) == 0;
}

int unlock(SDL_mutex** slot)
{
    return *slot && SDL_mutexV(*slot) == 0;
}

namespace fs = std::filesystem;

// The folders the Amiga side may read from, resolved.
std::vector<fs::path> amiga_folders;

fs::path resolved(const std::string& path, std::error_code& error)
{
    return fs::weakly_canonical(fs::absolute(path.empty() ? "." : path, error), error);
}

// Whether path, links and ".." resolved, lies inside one of the folders.
bool inside_amiga_folders(const std::string& path)
{
    std::error_code error;
    const fs::path full = resolved(path, error);
    if (error)
        return false;
    return std::any_of(amiga_folders.begin(), amiga_folders.end(), [&full](const fs::path& folder) {
        return std::mismatch(folder.begin(), folder.end(), full.begin(), full.end()).first == folder.end();
    });
}

FILE* open_logged(const std::string& path)
{
    if (!inside_amiga_folders(path)) {
        std::fprintf(stderr, "uade: refused file outside the song's folders (%s)\n", path.c_str());
        return nullptr;
    }
    if (FILE* file = std::fopen(path.c_str(), "rb"))
        return file;
    std::fprintf(stderr, "uade: couldn't open file (%s)\n", path.c_str());
    return nullptr;
}

}  // namespace

IpcQueue* uade_ipc_set_input(const char* name)
{
    return queue_named(name);
}

IpcQueue* uade_ipc_set_output(const char* name)
{
    return queue_named(name);
}

int read_lock(SDL_mutex** slot)
{
    return lock(slot);
}

int write_lock(SDL_mutex** slot)
{
    return lock(slot);
}

int read_unlock(SDL_mutex** slot)
{
    return unlock(slot);
}

int write_unlock(SDL_mutex** slot)
{
    return unlock(slot);
}

void read_wait()
{
    SDL_Delay(5);
}

int uade_ipc_write(IpcQueue* queue, const void* bytes, int n)
{
    if (!write_lock(&queue->mutex))
        return -1;
    const int room = IpcQueue::kCapacity - queue->used;
    const int count = n < room ? (n > 0 ? n : 0) : room;
    std::memcpy(queue->bytes + queue->used, bytes, size_t(count));
    queue->used += count;
    write_unlock(&queue->mutex);
    return count;
}

int uade_ipc_read(IpcQueue* queue, void* buffer, int n)
{
    if (n < 0 || n > IpcQueue::kCapacity || !read_lock(&queue->mutex))
        return -1;
    while (queue->used < n) {
        read_unlock(&queue->mutex);
        read_wait();
        read_lock(&queue->mutex);
    }
    std::memcpy(buffer, queue->bytes, size_t(n));
    std::memmove(queue->bytes, queue->bytes + n, size_t(queue->used - n));
    queue->used -= n;
    read_unlock(&queue->mutex);
    return n;
}

int uade_ipc_available(IpcQueue* queue)
{
    if (!read_lock(&queue->mutex))
        return -1;
    const int used = queue->used;
    read_unlock(&queue->mutex);
    return used;
}

void uade_set_peer(UadeIpc* ipc, int, const char* input, const char* output)
{
    ipc->input = uade_ipc_set_input(input);
    ipc->output = uade_ipc_set_output(output);
}

std::string uade_dirname(const std::string& path)
{
    for (size_t at = path.size(); at > 1; at--)
        if (path[at - 1] == '/' || path[at - 1] == '\\')
            return path.substr(0, at - 1);
    return "";
}

void uade_set_amiga_folders(const std::vector<std::string>& folders)
{
    amiga_folders.clear();
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::path full = resolved(folder, error);
        if (!error)
            amiga_folders.push_back(full);
    }
}

FILE* uade_open_amiga_file(const std::string& name, const std::string& player_dir)
{
    std::string path = name;
    if (name.rfind("Env:", 0) == 0 || name.rfind("ENV:", 0) == 0)
        path = player_dir + "/ENV/" + name.substr(4);
    else if (name.rfind("S:", 0) == 0)
        path = player_dir + "/S/" + name.substr(2);
    if (FILE* file = open_logged(path))
        return file;
    if (path.find("smpl") == std::string::npos)
        return nullptr;

    const std::string dir = uade_dirname(path);
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.rfind("smpl.", 0) == 0)
        base.erase(0, 5);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    if (FILE* file = open_logged(dir + "/smpl." + base))
        return file;
    return open_logged(dir + "/" + base + ".smpl");
}

void write_be32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

}  // namespace uadeplugin
