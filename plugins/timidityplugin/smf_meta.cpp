#include "plugins/timidityplugin/smf_meta.h"

#include <cstring>

#include "player/plugin_helpers.h"

namespace {

constexpr size_t kChunkHeader = 8;
constexpr size_t kRiffHeader = 20;  // "RIFF", size, "RMID", "data", size
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaCopyright = 0x02;
constexpr uint8_t kMetaEndOfTrack = 0x2F;

// Reads bytes of one track; every read is checked against its end.
class TrackReader {
public:
    TrackReader(const uint8_t* begin, size_t size) : p_(begin), end_(begin + size) {}

    bool at_end() const { return p_ == end_; }
    const uint8_t* position() const { return p_; }

    bool byte(uint8_t* value)
    {
        if (p_ == end_)
            return false;
        *value = *p_++;
        return true;
    }

    // A variable-length quantity of at most four bytes.
    bool quantity(uint32_t* value)
    {
        *value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(&b))
                return false;
            *value = *value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool skip(uint32_t bytes)
    {
        if (size_t(end_ - p_) < bytes)
            return false;
        p_ += bytes;
        return true;
    }

    bool text(uint32_t bytes, std::string* out)
    {
        const uint8_t* start = p_;
        if (!skip(bytes))
            return false;
        out->assign(reinterpret_cast<const char*>(start), bytes);
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Data bytes after a channel status byte.
uint32_t channel_data_bytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// False when the event is damaged or ends the track.
bool next_event(TrackReader& track, const uint8_t* data, uint8_t* running, SmfMeta* meta)
{
    uint32_t delta;
    uint8_t status;
    if (!track.quantity(&delta) || !track.byte(&status))
        return false;
    if (status == 0xFF) {
        uint8_t type;
        uint32_t length;
        const size_t type_offset = size_t(track.position() - data);
        if (!track.byte(&type) || !track.quantity(&length))
            return false;
        if (type == kMetaCopyright)
            meta->copyright_types.push_back(type_offset);
        std::optional<std::string>* slot = type == kMetaText        ? &meta->text
                                           : type == kMetaCopyright ? &meta->copyright
                                                                    : nullptr;
        if (slot && !*slot) {
            std::string value;
            if (!track.text(length, &value))
                return false;
            *slot = value;
            return true;
        }
        return type != kMetaEndOfTrack && track.skip(length);
    }
    if (status == 0xF0 || status == 0xF7) {
        uint32_t length;
        return track.quantity(&length) && track.skip(length);
    }
    if (status & 0x80) {
        *running = status;
        return track.skip(channel_data_bytes(status));
    }
    // A data byte: the event repeats the running status.
    return *running != 0 && track.skip(channel_data_bytes(*running) - 1);
}

}  // namespace

long smf_header_offset(const uint8_t* data, size_t size)
{
    if (size >= kChunkHeader + 6 && memcmp(data, "MThd", 4) == 0)
        return 0;
    if (size >= kRiffHeader + kChunkHeader + 6 && memcmp(data, "RIFF", 4) == 0 &&
        memcmp(data + 8, "RMIDdata", 8) == 0 && memcmp(data + kRiffHeader, "MThd", 4) == 0)
        return long(kRiffHeader);
    return -1;
}

SmfMeta scan_smf_meta(const uint8_t* data, size_t size)
{
    SmfMeta meta;
    const long header = smf_header_offset(data, size);
    if (header < 0)
        return meta;
    size_t offset = size_t(header);
    while (size - offset >= kChunkHeader) {
        const uint8_t* chunk = data + offset;
        const size_t length = read_be32(chunk + 4);
        const size_t available = size - offset - kChunkHeader;
        if (memcmp(chunk, "MTrk", 4) == 0) {
            TrackReader track(chunk + kChunkHeader, length < available ? length : available);
            uint8_t running = 0;
            while (!track.at_end() && next_event(track, data, &running, &meta)) {
            }
        }
        if (length >= available)
            break;
        offset += kChunkHeader + length;
    }
    return meta;
}
