#include "plugins/sc68plugin/sc68_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "plugins/sc68plugin/pack_ice.h"

namespace sc68plugin {

namespace {

const char kIdentifier[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
constexpr size_t kIdentifierLength = sizeof kIdentifier - 1;
constexpr size_t kChunkHeader = 8;
constexpr size_t kMaxUnpacked = 64u << 20;

bool is_gzip(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

uint32_t read_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Inflates a gzip file under a size cap; nullopt when it is damaged.
std::optional<std::vector<uint8_t>> gunzip(const std::vector<uint8_t>& packed)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buffer[16384];
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (out.size() > kMaxUnpacked || (status == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::string text_of(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

bool fail(const char* why)
{
    std::fprintf(stderr, "sc68plugin - damaged file: %s\n", why);
    return false;
}

// The file with its gzip and then its ICE packing taken off; nullopt, with a
// log line, when either is damaged.
std::optional<std::vector<uint8_t>> unwrap(std::vector<uint8_t> file)
{
    if (is_gzip(file.data(), file.size())) {
        std::optional<std::vector<uint8_t>> unpacked = gunzip(file);
        if (!unpacked) {
            fail("the gzip data is damaged");
            return std::nullopt;
        }
        file = std::move(*unpacked);
    }
    if (is_ice(file.data(), file.size()))
        return unpack_ice(file.data(), file.size());
    return file;
}

// Walks the chunks in [at, end) into disk, tracks in file order.
bool read_chunks(Sc68Disk* disk, size_t at, size_t end)
{
    const uint8_t* bytes = disk->bytes.data();
    Sc68Track* track = nullptr;
    while (at + kChunkHeader <= end) {
        if (bytes[at] != 'S' || bytes[at + 1] != 'C')
            return fail("no chunk where one should be");
        const std::string id(reinterpret_cast<const char*>(bytes + at + 2), 2);
        const uint32_t size = read_le32(bytes + at + 4);
        const size_t data = at + kChunkHeader;
        if (id == "68") {  // the whole disk: its chunks follow inside it
            at = data;
            continue;
        }
        if (id == "EF")
            break;
        if (size > end - data)
            return fail("a chunk runs past the end");
        const uint32_t number = size >= 4 ? read_le32(bytes + data) : 0;
        if (id == "MU") {
            // A track takes over the replay, hardware, rate, address and data
            // of the track before it; its name, time and d0 are its own.
            Sc68Track next = track ? *track : Sc68Track{};
            next.name.clear();
            next.seconds = next.frames = next.d0 = 0;
            next.loops = 1;
            disk->tracks.push_back(next);
            track = &disk->tracks.back();
        } else if (!track) {
            if (id == "FN")
                disk->name = text_of(bytes + data, size);
            else if (id == "AN")
                disk->author = text_of(bytes + data, size);
            else if (id == "CN")
                disk->composer = text_of(bytes + data, size);
            else if (id == "DF")
                disk->default_track = int(number);
        } else if (id == "MN") {
            track->name = text_of(bytes + data, size);
        } else if (id == "AN") {
            track->author = text_of(bytes + data, size);
        } else if (id == "CN") {
            track->composer = text_of(bytes + data, size);
        } else if (id == "RE") {
            track->replay = text_of(bytes + data, size);
        } else if (id == "TY") {
            track->hardware = number;
        } else if (id == "FQ") {
            track->frame_rate = number;
        } else if (id == "TI") {
            track->seconds = number;
        } else if (id == "FR") {
            track->frames = number;
        } else if (id == "LP") {
            track->loops = number;
        } else if (id == "AT") {
            track->load_address = number;
        } else if (id == "D0") {
            track->d0 = number;
        } else if (id == "DA") {
            track->data_offset = data;
            track->data_size = size;
        }
        at = data + size;
    }
    return true;
}

// Music data of its own ICE packing is unpacked onto the end of the bytes,
// once for all the tracks that share it.
bool unpack_music_data(Sc68Disk* disk)
{
    std::map<size_t, std::pair<size_t, size_t>> unpacked_at;  // packed offset: unpacked offset, size
    for (Sc68Track& track : disk->tracks) {
        if (!is_ice(disk->bytes.data() + track.data_offset, track.data_size))
            continue;
        auto place = unpacked_at.find(track.data_offset);
        if (place == unpacked_at.end()) {
            std::optional<std::vector<uint8_t>> data =
                unpack_ice(disk->bytes.data() + track.data_offset, track.data_size);
            if (!data)
                return fail("the packed music data is damaged");
            if (disk->bytes.size() + data->size() > kMaxUnpacked)
                return fail("the packed music data unpacks to too much");
            const std::pair<size_t, size_t> where{disk->bytes.size(), data->size()};
            disk->bytes.insert(disk->bytes.end(), data->begin(), data->end());
            place = unpacked_at.emplace(track.data_offset, where).first;
        }
        track.data_offset = place->second.first;
        track.data_size = place->second.second;
    }
    return true;
}

}  // namespace

uint32_t Sc68Track::duration_ms() const
{
    if (seconds)
        return seconds > UINT32_MAX / 1000 ? UINT32_MAX : seconds * 1000;
    if (frames && frame_rate)
        return uint32_t(uint64_t(frames) * 1000 / frame_rate);
    return 0;
}

bool looks_like_sc68(const uint8_t* data, size_t size)
{
    if (is_gzip(data, size) || is_ice(data, size))
        return true;
    return size >= kIdentifierLength && std::memcmp(data, kIdentifier, kIdentifierLength) == 0;
}

std::optional<Sc68Disk> parse_sc68(std::vector<uint8_t> file)
{
    std::optional<std::vector<uint8_t>> unwrapped = unwrap(std::move(file));
    if (!unwrapped)
        return std::nullopt;
    file = std::move(*unwrapped);
    if (file.size() < kIdentifierLength || std::memcmp(file.data(), kIdentifier, kIdentifierLength) != 0) {
        fail("no sc68 identifier");
        return std::nullopt;
    }
    Sc68Disk disk;
    disk.bytes = std::move(file);
    size_t at = kIdentifierLength;
    while (at < disk.bytes.size() && disk.bytes[at] == 0)
        at++;
    if (!read_chunks(&disk, at, disk.bytes.size()) || !unpack_music_data(&disk))
        return std::nullopt;
    if (disk.tracks.empty()) {
        fail("no track");
        return std::nullopt;
    }
    for (const Sc68Track& track : disk.tracks) {
        if (track.data_size == 0 && track.replay.empty()) {
            fail("a track without music data");
            return std::nullopt;
        }
    }
    if (disk.default_track < 1 || size_t(disk.default_track) > disk.tracks.size())
        disk.default_track = 1;
    return disk;
}

}  // namespace sc68plugin
