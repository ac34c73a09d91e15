#include "plugins/hvlplugin/hvl_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"

namespace {

const int32_t kAhxPanLeft[5] = {128, 96, 64, 32, 0};
const int32_t kAhxPanRight[5] = {128, 160, 193, 225, 255};
const int32_t kAhxGainPercent[5] = {71, 72, 76, 85, 100};

constexpr int kInstrumentHeaderSize = 22;
constexpr uint8_t kHvlEmptyStep = 0x3F;

// Reads the file's bytes in order; a read past the end yields 0 and marks the
// reader as failed.
class ByteReader {
public:
    ByteReader(const uint8_t* data, uint32_t size, uint32_t position = 0)
        : data_(data), size_(size), position_(position)
    {
    }
    bool has(uint32_t count) const { return position_ <= size_ && count <= size_ - position_; }
    uint8_t u8()
    {
        if (!has(1)) {
            failed_ = true;
            return 0;
        }
        return data_[position_++];
    }
    uint8_t peek() const { return has(1) ? data_[position_] : 0; }
    uint16_t u16()
    {
        uint16_t high = u8();
        return uint16_t(high << 8 | u8());
    }
    void skip(uint32_t count)
    {
        if (!has(count)) {
            failed_ = true;
            position_ = size_;
        } else {
            position_ += count;
        }
    }
    bool failed() const { return failed_; }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_;
    bool failed_ = false;
};

struct Header {
    bool hvl;
    uint8_t version;  // the file's version byte
    uint16_t names_offset;
    bool track0_empty;
    uint8_t speed_multiplier;
    uint16_t position_count;
    uint16_t restart;
    uint8_t track_length, highest_track, instrument_count, subsong_count;
    uint16_t channel_count;
    int32_t gain_percent;
    int32_t stereo;
    uint32_t header_size;
};

int clamp(int value, int high)
{
    return value > high ? high : value;
}

bool read_header(const uint8_t* data, uint32_t size, int stereo, Header* h)
{
    if (size < 4)
        return false;
    bool ahx = memcmp(data, "THX", 3) == 0 && data[3] < 3;
    h->hvl = memcmp(data, "HVL", 3) == 0 && data[3] < 2;
    if (!ahx && !h->hvl)
        return false;
    h->header_size = h->hvl ? 16 : 14;
    if (size < h->header_size)
        return false;
    h->version = data[3];
    h->names_offset = uint16_t(data[4] << 8 | data[5]);
    h->track0_empty = data[6] & 0x80;
    h->speed_multiplier = uint8_t(((data[6] >> 5) & 3) + 1);
    h->position_count = uint16_t((data[6] & 0x0F) << 8 | data[7]);
    if (h->hvl) {
        h->channel_count = uint16_t((data[8] >> 2) + 4);
        h->restart = uint16_t((data[8] & 3) << 8 | data[9]);
    } else {
        h->channel_count = 4;
        h->restart = uint16_t(data[8] << 8 | data[9]);
    }
    h->track_length = data[10];
    h->highest_track = data[11];
    h->instrument_count = data[12];
    h->subsong_count = data[13];
    h->stereo = clamp(h->hvl ? data[15] : (stereo < 0 ? 0 : stereo), kHvlMaxStereo);
    h->gain_percent = h->hvl ? data[14] : kAhxGainPercent[h->stereo];
    return h->position_count >= 1 && h->position_count <= kHvlMaxPositions && h->track_length >= 1 &&
           h->track_length <= kHvlMaxTrackLength && h->instrument_count <= kHvlMaxInstruments &&
           h->channel_count <= kHvlMaxChannels;
}

uint32_t step_size(const Header& h, uint8_t first_byte)
{
    if (!h.hvl)
        return 3;
    return first_byte == kHvlEmptyStep ? 1 : 5;
}

// Walks the subsong list, positions, tracks and instruments without reading
// them: false when the file ends before them. Counts the playlist entries.
bool measure(const uint8_t* data, uint32_t size, const Header& h, uint32_t* plist_entries)
{
    ByteReader in(data, size, h.header_size);
    in.skip(2u * h.subsong_count);
    in.skip(2u * h.channel_count * h.position_count);
    for (int track = h.track0_empty ? 1 : 0; track <= h.highest_track && !in.failed(); ++track)
        for (int s = 0; s < h.track_length && !in.failed(); ++s)
            in.skip(step_size(h, in.peek()));
    *plist_entries = 0;
    for (int i = 0; i < h.instrument_count && !in.failed(); ++i) {
        in.skip(kInstrumentHeaderSize - 1);
        uint8_t length = in.u8();
        *plist_entries += length;
        in.skip(uint32_t(length) * (h.hvl ? 5 : 4));
    }
    return !in.failed();
}

// Copies a NUL-terminated text starting at *position, cut to 127 characters
// and at the end of the file; *position moves past its NUL.
void read_name(const uint8_t* data, uint32_t size, uint32_t* position, char* name)
{
    int length = 0;
    while (*position < size && data[*position] != 0) {
        if (length < kHvlNameSize - 1)
            name[length++] = char(data[*position]);
        ++*position;
    }
    name[length] = 0;
    if (*position < size)
        ++*position;
}

void read_step(ByteReader& in, const Header& h, hvl_step* step)
{
    if (h.hvl) {
        if (in.peek() == kHvlEmptyStep) {
            in.u8();
            return;
        }
        step->note = in.u8();
        step->instrument = in.u8();
        uint8_t fx = in.u8();
        step->fx = fx >> 4;
        step->fxb = fx & 0x0F;
        step->fx_param = in.u8();
        step->fxb_param = in.u8();
    } else {
        uint8_t b0 = in.u8();
        uint8_t b1 = in.u8();
        step->note = b0 >> 2;
        step->instrument = uint8_t((b0 & 3) << 4 | b1 >> 4);
        step->fx = b1 & 0x0F;
        step->fx_param = in.u8();
    }
    step->note = uint8_t(clamp(step->note, kHvlMaxNote));
}

uint8_t ahx_plist_command(int code)
{
    if (code == 6)
        return 0xC;
    if (code == 7)
        return 0xF;
    return uint8_t(code);
}

void read_plist_entry(ByteReader& in, const Header& h, bool ahx_version0, hvl_plist_entry* e)
{
    if (h.hvl) {
        uint8_t b0 = in.u8();
        uint8_t b1 = in.u8();
        uint8_t b2 = in.u8();
        e->fx[0] = b0 & 0x0F;
        e->fx[1] = (b1 >> 3) & 0x0F;
        e->waveform = b1 & 7;
        e->fixed = (b2 >> 6) & 1;
        e->note = b2 & 0x3F;
    } else {
        uint8_t b0 = in.u8();
        uint8_t b1 = in.u8();
        e->fx[0] = ahx_plist_command((b0 >> 2) & 7);
        e->fx[1] = ahx_plist_command((b0 >> 5) & 7);
        e->waveform = uint8_t((b0 & 3) << 1 | b1 >> 7);
        e->fixed = (b1 >> 6) & 1;
        e->note = b1 & 0x3F;
    }
    e->waveform = uint8_t(clamp(e->waveform, 4));
    e->fx_param[0] = in.u8();
    e->fx_param[1] = in.u8();
    if (ahx_version0)
        for (int c = 0; c < 2; ++c)
            if (e->fx[c] == 4 && (e->fx_param[c] & 0xF0))
                e->fx_param[c] &= 0x0F;
}

void read_instrument(ByteReader& in, const Header& h, hvl_instrument* ins, hvl_plist_entry* entries)
{
    uint8_t b[kInstrumentHeaderSize];
    for (uint8_t& byte : b)
        byte = in.u8();
    ins->volume = b[0];
    ins->filter_speed = uint8_t(b[1] >> 3 | (b[12] & 0x80) >> 2);
    ins->wave_length = uint8_t(clamp(b[1] & 7, kHvlMaxWaveLength));
    ins->envelope.attack_frames = b[2];
    ins->envelope.attack_volume = b[3];
    ins->envelope.decay_frames = b[4];
    ins->envelope.decay_volume = b[5];
    ins->envelope.sustain_frames = b[6];
    ins->envelope.release_frames = b[7];
    ins->envelope.release_volume = b[8];
    ins->filter_lower_limit = b[12] & 0x7F;
    ins->vibrato_delay = b[13];
    ins->hard_cut_release = b[14] >> 7;
    ins->hard_cut_release_frames = (b[14] >> 4) & 7;
    ins->vibrato_depth = b[14] & 0x0F;
    ins->vibrato_speed = b[15];
    ins->square_lower_limit = b[16];
    ins->square_upper_limit = b[17];
    ins->square_speed = b[18];
    ins->filter_upper_limit = b[19] & 0x3F;
    ins->plist.speed = b[20];
    ins->plist.length = b[21];
    ins->plist.entries = entries;
    bool ahx_version0 = !h.hvl && h.version == 0;
    for (int i = 0; i < ins->plist.length; ++i)
        read_plist_entry(in, h, ahx_version0, &entries[i]);
}

// Lays out the tune and its variable parts in one zeroed block.
hvl_tune* allocate_tune(const Header& h, uint32_t plist_entries)
{
    size_t instruments = sizeof(hvl_instrument) * (h.instrument_count + 1u);
    size_t entries = sizeof(hvl_plist_entry) * plist_entries;
    size_t subsongs = sizeof(uint16_t) * h.subsong_count;
    size_t positions = sizeof(hvl_position) * h.position_count;
    char* block = static_cast<char*>(calloc(1, sizeof(hvl_tune) + instruments + entries + subsongs + positions));
    if (!block)
        return nullptr;
    // calloc's zeroed bytes are valid empty values of these plain records.
    hvl_tune* tune = reinterpret_cast<hvl_tune*>(block);
    char* next = block + sizeof(hvl_tune);
    tune->instruments = reinterpret_cast<hvl_instrument*>(next);
    // Each instrument's playlist entries follow those of the one before.
    next += instruments + entries;
    tune->subsongs = reinterpret_cast<uint16_t*>(next);
    next += subsongs;
    tune->positions = reinterpret_cast<hvl_position*>(next);
    return tune;
}

hvl_plist_entry* plist_entries_of(hvl_tune* tune)
{
    return reinterpret_cast<hvl_plist_entry*>(tune->instruments + tune->instrument_count + 1);
}

void fill_header(hvl_tune* tune, const Header& h, uint32_t frequency)
{
    tune->frequency = frequency;
    tune->frequency_f = float(frequency);
    const int8_t* plain = hvl_wave_set(kHvlUnfilteredSet + 1);
    tune->waveform_sources[kHvlTriangle] = plain + kHvlTrianglesOffset;
    tune->waveform_sources[kHvlSawtooth] = plain + kHvlSawtoothsOffset;
    tune->waveform_sources[kHvlWhiteNoise] = plain + kHvlWhiteNoiseOffset;
    tune->restart = h.restart < h.position_count ? h.restart : uint16_t(h.position_count - 1);
    tune->position_count = h.position_count;
    tune->speed_multiplier = h.speed_multiplier;
    tune->track_length = h.track_length;
    tune->highest_track = h.highest_track;
    tune->instrument_count = h.instrument_count;
    tune->subsong_count = h.subsong_count;
    tune->channel_count = h.channel_count;
    tune->version = h.hvl ? h.version : 0;
    tune->default_stereo = h.stereo;
    tune->mixing_gain = h.gain_percent * 256 / 100;
    tune->default_pan_left = kAhxPanLeft[h.stereo];
    tune->default_pan_right = kAhxPanRight[h.stereo];
}

void read_body(const uint8_t* data, uint32_t size, const Header& h, hvl_tune* tune)
{
    uint32_t names = h.names_offset;
    read_name(data, size, &names, tune->name);

    ByteReader in(data, size, h.header_size);
    for (int i = 0; i < h.subsong_count; ++i) {
        uint16_t start = in.u16();
        tune->subsongs[i] = start < h.position_count ? start : 0;
    }
    for (int p = 0; p < h.position_count; ++p)
        for (int c = 0; c < h.channel_count; ++c) {
            tune->positions[p].track[c] = in.u8();
            tune->positions[p].transpose[c] = int8_t(in.u8());
        }
    for (int track = h.track0_empty ? 1 : 0; track <= h.highest_track; ++track)
        for (int s = 0; s < h.track_length; ++s)
            read_step(in, h, &tune->tracks[track][s]);
    hvl_plist_entry* entries = plist_entries_of(tune);
    for (int i = 1; i <= h.instrument_count; ++i) {
        hvl_instrument* ins = &tune->instruments[i];
        read_name(data, size, &names, ins->name);
        read_instrument(in, h, ins, entries);
        entries += ins->plist.length;
    }
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

hvl_tune* hvl_ParseTune(const uint8_t* data, uint32_t size, uint32_t frequency, int stereo)
{
    Header h;
    if (!read_header(data, size, stereo, &h))
        return nullptr;
    uint32_t plist_entries;
    if (!measure(data, size, h, &plist_entries))
        return nullptr;
    hvl_tune* tune = allocate_tune(h, plist_entries);
    if (!tune)
        return nullptr;
    fill_header(tune, h, frequency);
    read_body(data, size, h, tune);
    hvl_InitSubsong(tune, 0);
    return tune;
}

hvl_tune* hvl_LoadTune(const char* path, uint32_t frequency, int stereo)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
    if (!file || fseek(file.get(), 0, SEEK_END) != 0)
        return nullptr;
    long size = ftell(file.get());
    if (size < 0 || size > 0x7FFFFFFF || fseek(file.get(), 0, SEEK_SET) != 0)
        return nullptr;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return nullptr;
    return hvl_ParseTune(bytes.data(), uint32_t(bytes.size()), frequency, stereo);
}

void hvl_FreeTune(hvl_tune* tune)
{
    free(tune);
}
