#include "plugins/sc68plugin/api68.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/atarist/atari_st.h"
#include "plugins/sc68plugin/sc68_file.h"

namespace sc68plugin {

namespace {
// The machine's RAM: as a 1040 ST at least, up to the 4 MiB an STE could
// have when the music needs it, with room for what replays ask of GEMDOS.
constexpr uint32_t kSmallestRam = 1024 * 1024, kLargestRam = 4 * 1024 * 1024;
constexpr uint32_t kWorkRoom = 256 * 1024;
constexpr unsigned kDefaultRate = 44100;
constexpr int kRenderChunk = 1024;

std::optional<std::vector<uint8_t>> read_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const char* hardware_name(uint32_t flags)
{
    if (flags & kAmiga)
        return "Amiga";
    return flags & kSte ? "Atari STE" : "Atari ST";
}
}  // namespace

// The machine's RAM from the caller's allocator, held while a disk is loaded.
class Ram {
  public:
    explicit Ram(const api68_init_t& init) : init_(init) {}
    ~Ram() { release(); }
    Ram(const Ram&) = delete;
    Ram& operator=(const Ram&) = delete;

    // size bytes, cleared; false when the allocator has none.
    bool take(uint32_t size)
    {
        if (size != size_) {
            release();
            bytes_ = static_cast<uint8_t*>(init_.alloc(size));
            if (!bytes_)
                return false;
            size_ = size;
        }
        std::memset(bytes_, 0, size_);
        return true;
    }
    void release()
    {
        if (bytes_)
            init_.free(bytes_);
        bytes_ = nullptr;
        size_ = 0;
    }
    uint8_t* bytes() const { return bytes_; }
    uint32_t size() const { return size_; }

  private:
    const api68_init_t& init_;
    uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

struct api68_t {
    api68_init_t init{};
    Ram ram{init};
    unsigned rate = kDefaultRate;
    std::optional<Sc68Disk> disk;
    std::unique_ptr<atarist::Machine> machine;
    int track = 0;             // 1-based, 0 when none plays
    uint64_t played = 0;       // frames of the current track
    std::string time_text;
    std::vector<int16_t> stereo;
};

namespace {

unsigned start_of(const api68_t& api, int track)
{
    uint64_t ms = 0;
    for (int t = 1; t < track; t++)
        ms += api.disk->tracks[size_t(t - 1)].duration_ms();
    return unsigned(ms > UINT32_MAX ? UINT32_MAX : ms);
}

unsigned disk_duration(const api68_t& api)
{
    return start_of(api, int(api.disk->tracks.size()) + 1);
}

// Whether the track can play here; logs why not.
bool playable(const Sc68Track& track, int number)
{
    if (!track.replay.empty()) {
        std::fprintf(stderr, "sc68plugin - track %d needs the external replay \"%s\", which is not included\n",
                     number, track.replay.c_str());
        return false;
    }
    if (track.hardware & kAmiga) {
        std::fprintf(stderr, "sc68plugin - track %d is Amiga music, which this engine does not play\n", number);
        return false;
    }
    return true;
}

// An STE plays ST music too, and replays that ask which machine they run on
// take their fuller path there; only a track that names no hardware at all
// gets a plain ST.
bool plays_on_ste(const Sc68Track& track)
{
    return track.hardware != 0;
}

uint32_t ram_size_for(const Sc68Track& track)
{
    const uint64_t needed = uint64_t(track.load_address) + track.data_size + kWorkRoom;
    uint32_t size = kSmallestRam;
    while (size < needed && size < kLargestRam)
        size *= 2;
    return size;
}

// A machine with RAM for the track; the one already there when it fits.
bool prepare_machine(api68_t& api, const Sc68Track& track)
{
    const uint32_t size = ram_size_for(track);
    if (api.machine && api.ram.size() == size) {
        std::memset(api.ram.bytes(), 0, size);
        return true;
    }
    api.machine.reset();
    if (!api.ram.take(size))
        return false;
    api.machine = std::make_unique<atarist::Machine>(api.ram.bytes(), size, api.rate);
    return true;
}

bool start_track(api68_t& api, int number)
{
    const Sc68Track& track = api.disk->tracks[size_t(number - 1)];
    api.track = 0;
    if (!playable(track, number))
        return false;
    if (!prepare_machine(api, track)) {
        std::fprintf(stderr, "sc68plugin - track %d: no memory for the machine\n", number);
        return false;
    }
    const uint8_t* data = api.disk->bytes.data() + track.data_offset;
    if (!api.machine->load(track.load_address, data, uint32_t(track.data_size))) {
        std::fprintf(stderr,
                     "sc68plugin - track %d does not fit the machine's memory "
                     "(%zu bytes at 0x%x, %u KiB of RAM)\n",
                     number, track.data_size, unsigned(track.load_address), unsigned(api.ram.size() / 1024));
        return false;
    }
    const uint32_t d0 = track.d0 ? track.d0 : uint32_t(number);
    if (!api.machine->start(track.load_address, d0, track.frame_rate, plays_on_ste(track))) {
        std::fprintf(stderr, "sc68plugin - track %d: %s\n", number, api.machine->fault().c_str());
        return false;
    }
    api.track = number;
    api.played = 0;
    return true;
}

// At the end of a track: the next one, or the end of the disk.
int next_track(api68_t& api)
{
    const int next = api.track + 1;
    if (next > int(api.disk->tracks.size()) || !start_track(api, next)) {
        api.track = 0;
        return kApi68End;
    }
    return kApi68TrackChanged;
}

void write_frames(uint8_t* out, const int16_t* stereo, int frames)
{
    for (int i = 0; i < 2 * frames; i++) {
        const uint16_t v = uint16_t(stereo[i]);
        out[2 * i] = uint8_t(v);
        out[2 * i + 1] = uint8_t(v >> 8);
    }
}

}  // namespace

api68_t* api68_init(const api68_init_t* init)
{
    if (!init || !init->alloc || !init->free)
        return nullptr;
    auto api = std::make_unique<api68_t>();
    api->init = *init;
    api->rate = init->sampling_rate ? init->sampling_rate : kDefaultRate;
    return api.release();
}

void api68_shutdown(api68_t* api)
{
    if (!api)
        return;
    api68_close(api);
    delete api;
}

int api68_verify_file(const char* path)
{
    std::optional<std::vector<uint8_t>> file = read_file(path);
    if (!file || !looks_like_sc68(file->data(), file->size()))
        return -1;
    return parse_sc68(std::move(*file)) ? 0 : -1;
}

int api68_load_file(api68_t* api, const char* path)
{
    api68_close(api);
    std::optional<std::vector<uint8_t>> file = read_file(path);
    if (!file)
        return -1;
    api->disk = parse_sc68(std::move(*file));
    return api->disk ? 0 : -1;
}

int api68_play(api68_t* api, int track)
{
    if (!api->disk)
        return -1;
    if (track == 0)
        track = api->disk->default_track;
    if (track < 1 || track > int(api->disk->tracks.size()))
        return -1;
    return start_track(*api, track) ? 0 : -1;
}

int api68_stop(api68_t* api)
{
    api->track = 0;
    return 0;
}

unsigned api68_sampling_rate(api68_t* api, unsigned rate)
{
    // The machine renders at the rate it was built for: a change takes effect
    // with the next disk.
    if (rate >= 8000 && rate <= 96000 && !api->machine)
        api->rate = rate;
    return api->rate;
}

int api68_music_info(api68_t* api, api68_music_info_t* info, int track, const void*)
{
    if (!api->disk || track < 0 || track > int(api->disk->tracks.size()))
        return -1;
    const Sc68Disk& disk = *api->disk;
    const Sc68Track& first = disk.tracks.front();
    *info = api68_music_info_t{};
    info->tracks = int(disk.tracks.size());
    if (track == 0) {
        info->track = disk.default_track;
        info->title = disk.name.empty() ? first.name.c_str() : disk.name.c_str();
        info->author = disk.author.empty() ? first.author.c_str() : disk.author.c_str();
        info->composer = disk.composer.empty() ? first.composer.c_str() : disk.composer.c_str();
        info->replay = first.replay.c_str();
        info->hwflags = first.hardware;
        info->time_ms = disk_duration(*api);
    } else {
        const Sc68Track& t = disk.tracks[size_t(track - 1)];
        info->track = track;
        info->title = t.name.empty() ? disk.name.c_str() : t.name.c_str();
        info->author = t.author.empty() ? disk.author.c_str() : t.author.c_str();
        info->composer = t.composer.empty() ? disk.composer.c_str() : t.composer.c_str();
        info->replay = t.replay.c_str();
        info->hwflags = t.hardware;
        info->time_ms = t.duration_ms();
        info->start_ms = start_of(*api, track);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", info->time_ms / 60000 % 100, info->time_ms / 1000 % 60);
    api->time_text = text;
    info->time = api->time_text.c_str();
    info->hwname = hardware_name(info->hwflags);
    return 0;
}

int api68_process(api68_t* api, void* buffer, int frames)
{
    if (!api->disk || frames < 0)
        return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int status = 0;
    api->stereo.resize(2 * kRenderChunk);
    while (frames > 0) {
        if (api->track == 0) {
            std::fill(out, out + 4 * size_t(frames), uint8_t(0));
            return status | kApi68End;
        }
        const Sc68Track& track = api->disk->tracks[size_t(api->track - 1)];
        int count = frames < kRenderChunk ? frames : kRenderChunk;
        const uint64_t end = uint64_t(track.duration_ms()) * api->rate / 1000;
        if (end && api->played + uint64_t(count) > end)
            count = int(end - api->played);
        if (count > 0) {
            const bool healthy = api->machine->render(api->stereo.data(), count);
            write_frames(out, api->stereo.data(), count);
            out += 4 * count;
            frames -= count;
            api->played += uint64_t(count);
            if (!healthy) {
                std::fprintf(stderr, "sc68plugin - track %d stopped: %s\n", api->track,
                             api->machine->fault().c_str());
                status |= next_track(*api);
                continue;
            }
        }
        if (end && api->played >= end)
            status |= next_track(*api);
    }
    return status;
}

int api68_tell(api68_t* api)
{
    if (!api->disk || api->track == 0)
        return 0;
    return int(start_of(*api, api->track) + api->played * 1000 / api->rate);
}

int api68_seek(api68_t* api, int ms)
{
    if (!api->disk || ms < 0)
        return -1;
    for (int track = 1; track <= int(api->disk->tracks.size()); track++) {
        const unsigned start = start_of(*api, track);
        const unsigned duration = api->disk->tracks[size_t(track - 1)].duration_ms();
        if (duration == 0)
            return -1;
        if (unsigned(ms) < start || unsigned(ms) >= start + duration)
            continue;
        if (track == api->track)
            return -1;
        return start_track(*api, track) ? int(start) : -1;
    }
    return -1;
}

void api68_close(api68_t* api)
{
    api->track = 0;
    api->disk.reset();
    api->machine.reset();
    api->ram.release();
}

}  // namespace sc68plugin
