#include "plugins/stsoundplugin/ym_file.h"

#include <cstring>

#include "emu/ym2149/ym2149.h"
#include "plugins/stsoundplugin/lh5_unpack.h"

namespace ymfile {

namespace {

// A packed file never unpacks to more than this; real songs are far smaller.
constexpr size_t kMaxUnpacked = 32u << 20;
constexpr int kOldRegisters = 14;
// Far above any machine's YM2149 clock (1 to 2 MHz); a faster one is a lie
// that would only make rendering slow.
constexpr uint32_t kMaxClock = 16000000;

// Reads the file front to back; every read checks what is left.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t left() const { return size_ - pos_; }
    bool skip(size_t n)
    {
        if (n > left())
            return false;
        pos_ += n;
        return true;
    }
    bool big_endian(int bytes, uint32_t& value)
    {
        if (size_t(bytes) > left())
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | data_[pos_++];
        return true;
    }
    bool text(std::string& out)
    {
        const void* end = memchr(data_ + pos_, 0, left());
        if (!end)
            return false;
        size_t n = size_t(static_cast<const uint8_t*>(end) - (data_ + pos_));
        out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n + 1;
        return true;
    }
    const uint8_t* take(size_t n)
    {
        if (n > left())
            return nullptr;
        const uint8_t* at = data_ + pos_;
        pos_ += n;
        return at;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

// Copies `registers` registers of each frame, stored register after register
// (interleaved) or frame after frame, into the song's frame-major table.
void copy_frames(const uint8_t* data, int registers, bool interleaved, Song& song)
{
    song.frames.assign(size_t(song.frame_count) * kFrameRegisters, 0);
    for (uint32_t f = 0; f < song.frame_count; ++f) {
        uint8_t* frame = song.frames.data() + size_t(f) * kFrameRegisters;
        for (int r = 0; r < registers; ++r)
            frame[r] = interleaved ? data[size_t(r) * song.frame_count + f] : data[size_t(f) * registers + r];
    }
}

bool parse_old(const uint8_t* data, size_t size, Format format, Song& song, std::string& error)
{
    size_t body = size - 4;
    if (format == Format::Ym3b) {
        if (body < 4)
            return fail(error, "file too short for its loop frame");
        body -= 4;
        const uint8_t* tail = data + size - 4;
        song.loop_frame = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                          uint32_t(tail[3]) << 24;
    }
    song.frame_count = uint32_t(body / kOldRegisters);
    if (song.frame_count == 0)
        return fail(error, "no frames");
    if (song.loop_frame >= song.frame_count)
        return fail(error, "loop frame outside the song");
    copy_frames(data + 4, kOldRegisters, true, song);
    return true;
}

bool read_drums(Reader& in, uint32_t count, Song& song, std::string& error)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length;
        if (!in.big_endian(4, length))
            return fail(error, "digidrum table past the end of the file");
        const uint8_t* bytes = in.take(length);
        if (!bytes)
            return fail(error, "digidrum sample past the end of the file");
        std::vector<uint8_t> drum(bytes, bytes + length);
        for (uint8_t& sample : drum) {
            if (song.attributes & kDrums4Bit)
                sample &= 0x0F;
            else
                sample = volume_for_level((song.attributes & kDrumsSigned) ? sample ^ 0x80 : sample);
        }
        song.drums.push_back(std::move(drum));
    }
    return true;
}

bool check_string(Reader& in, std::string& error)
{
    in.skip(4);
    const uint8_t* check = in.take(8);
    if (!check || memcmp(check, "LeOnArD!", 8) != 0)
        return fail(error, "no check string");
    return true;
}

int8_t signed_sample(uint8_t byte, uint32_t attributes)
{
    return int8_t((attributes & kDrumsSigned) ? byte : byte ^ 0x80);
}

bool parse_new(const uint8_t* data, size_t size, Format format, Song& song, std::string& error)
{
    Reader in(data, size);
    if (!check_string(in, error))
        return false;
    uint32_t frames, attributes, drums, loop;
    if (!in.big_endian(4, frames) || !in.big_endian(4, attributes))
        return fail(error, "header past the end of the file");
    song.attributes = attributes;
    if (format == Format::Ym4) {
        if (!in.big_endian(4, drums) || !in.big_endian(4, loop))
            return fail(error, "header past the end of the file");
    } else {
        uint32_t clock, rate, extra;
        if (!in.big_endian(2, drums) || !in.big_endian(4, clock) || !in.big_endian(2, rate) ||
            !in.big_endian(4, loop) || !in.big_endian(2, extra) || !in.skip(extra))
            return fail(error, "header past the end of the file");
        if (clock == 0 || clock > kMaxClock || rate == 0)
            return fail(error, "clock or frame rate out of range");
        song.clock = clock;
        song.frame_rate = rate;
    }
    if (!read_drums(in, drums, song, error))
        return false;
    if (!in.text(song.name) || !in.text(song.author) || !in.text(song.comment))
        return fail(error, "song texts past the end of the file");
    if (uint64_t(frames) * kFrameRegisters > in.left())
        return fail(error, "frame table past the end of the file");
    if (loop != 0 && loop >= frames)
        return fail(error, "loop frame outside the song");
    song.frame_count = frames;
    song.loop_frame = loop;
    copy_frames(in.take(size_t(frames) * kFrameRegisters), kFrameRegisters, attributes & kInterleaved, song);
    return true;
}

// MIX1: attributes, sample size and block count, the blocks (start,
// length, repeat count, rate), the texts, then the sample.
bool parse_mix(const uint8_t* data, size_t size, Song& song, std::string& error)
{
    Reader in(data, size);
    if (!check_string(in, error))
        return false;
    uint32_t attributes, sample_size, count;
    if (!in.big_endian(4, attributes) || !in.big_endian(4, sample_size) || !in.big_endian(4, count))
        return fail(error, "header past the end of the file");
    song.attributes = attributes;
    if (uint64_t(count) * 12 > in.left())
        return fail(error, "block table past the end of the file");
    for (uint32_t i = 0; i < count; ++i) {
        MixBlock block;
        in.big_endian(4, block.start);
        in.big_endian(4, block.length);
        in.big_endian(2, block.repeats);
        in.big_endian(2, block.rate);
        if (uint64_t(block.start) + block.length > sample_size)
            return fail(error, "block outside the sample");
        if (block.rate == 0 && block.length > 0 && block.repeats > 0)
            return fail(error, "block without a rate");
        song.blocks.push_back(block);
    }
    if (!in.text(song.name) || !in.text(song.author) || !in.text(song.comment))
        return fail(error, "song texts past the end of the file");
    const uint8_t* bytes = in.take(sample_size);
    if (!bytes)
        return fail(error, "sample past the end of the file");
    song.sample.resize(sample_size);
    for (uint32_t i = 0; i < sample_size; ++i)
        song.sample[i] = signed_sample(bytes[i], attributes);
    return true;
}

// YMT1/YMT2: voice count, line rate, line count, loop line, sample count,
// attributes, the texts, the signed samples (a 16-bit size; YMT2 adds a 32-bit loop
// length and 16-bit flags, bit 0 looping), then the lines: four bytes a
// voice (note, volume, rate high, rate low), stored byte column after byte
// column when interleaved.
bool parse_tracker(const uint8_t* data, size_t size, Format format, Song& song, std::string& error)
{
    Reader in(data, size);
    if (!check_string(in, error))
        return false;
    uint32_t voices, rate, lines, loop, count, attributes;
    if (!in.big_endian(2, voices) || !in.big_endian(2, rate) || !in.big_endian(4, lines) ||
        !in.big_endian(4, loop) || !in.big_endian(2, count) || !in.big_endian(4, attributes))
        return fail(error, "header past the end of the file");
    if (voices == 0 || voices > kMaxTrackerVoices || rate == 0)
        return fail(error, "voice count or line rate out of range");
    if (loop != 0 && loop >= lines)
        return fail(error, "loop line outside the song");
    song.attributes = attributes;
    if (!in.text(song.name) || !in.text(song.author) || !in.text(song.comment))
        return fail(error, "song texts past the end of the file");
    for (uint32_t i = 0; i < count; ++i) {
        TrackerSample sample;
        uint32_t length, flags = 0;
        if (!in.big_endian(2, length) ||
            (format == Format::YmT2 && (!in.big_endian(4, sample.loop_length) || !in.big_endian(2, flags))))
            return fail(error, "sample table past the end of the file");
        const uint8_t* bytes = in.take(length);
        if (!bytes)
            return fail(error, "sample past the end of the file");
        for (uint32_t b = 0; b < length; ++b)
            sample.data.push_back(int8_t(bytes[b]));
        sample.loops = (flags & 1) && sample.loop_length > 0 && sample.loop_length <= length;
        song.samples.push_back(std::move(sample));
    }
    const uint64_t columns = uint64_t(voices) * 4;
    if (uint64_t(lines) * columns > in.left())
        return fail(error, "lines past the end of the file");
    const uint8_t* table = in.take(size_t(lines * columns));
    const bool interleaved = attributes & kInterleaved;
    auto byte = [&](uint32_t line, uint32_t column) {
        return interleaved ? table[size_t(column) * lines + line] : table[size_t(line) * columns + column];
    };
    song.voices = int(voices);
    song.frame_count = lines;
    song.frame_rate = rate;
    song.loop_frame = loop;
    song.cells.resize(size_t(lines) * voices);
    for (uint32_t line = 0; line < lines; ++line) {
        for (uint32_t v = 0; v < voices; ++v) {
            TrackerCell& cell = song.cells[size_t(line) * voices + v];
            cell.note = byte(line, v * 4);
            cell.volume = byte(line, v * 4 + 1) & 63;
            cell.rate = uint16_t(byte(line, v * 4 + 2) << 8 | byte(line, v * 4 + 3));
        }
    }
    return true;
}

bool parse_plain(const uint8_t* data, size_t size, Song& song, std::string& error)
{
    if (size < 4)
        return fail(error, "file too short");
    struct Id {
        const char* text;
        Format format;
    };
    for (Id id : {Id{"YM2!", Format::Ym2}, Id{"YM3!", Format::Ym3}, Id{"YM3b", Format::Ym3b},
                  Id{"YM4!", Format::Ym4}, Id{"YM5!", Format::Ym5}, Id{"YM6!", Format::Ym6},
                  Id{"MIX1", Format::Mix1}, Id{"YMT1", Format::YmT1}, Id{"YMT2", Format::YmT2}}) {
        if (memcmp(data, id.text, 4) != 0)
            continue;
        song.format = id.format;
        switch (id.format) {
        case Format::Ym2: case Format::Ym3: case Format::Ym3b:
            return parse_old(data, size, id.format, song, error);
        case Format::Mix1:
            return parse_mix(data, size, song, error);
        case Format::YmT1: case Format::YmT2:
            return parse_tracker(data, size, id.format, song, error);
        default:
            return parse_new(data, size, id.format, song, error);
        }
    }
    return fail(error, "not a YM file");
}

}  // namespace

uint8_t volume_for_level(int level)
{
    // Fixed volume v plays 5-bit level 2v+1; compare on the linear scale.
    int target = level * ym2149::Chip::amplitude(31) / 255;
    uint8_t best = 0;
    int best_distance = target;
    for (int v = 1; v < 16; ++v) {
        int distance = ym2149::Chip::amplitude(2 * v + 1) - target;
        if (distance < 0)
            distance = -distance;
        if (distance < best_distance) {
            best = uint8_t(v);
            best_distance = distance;
        }
    }
    return best;
}

bool parse(const uint8_t* data, size_t size, Song& song, std::string& error)
{
    song = Song{};
    if (is_lha(data, size)) {
        std::vector<uint8_t> unpacked;
        if (!unpack_first_member(data, size, kMaxUnpacked, unpacked, error))
            return false;
        return parse_plain(unpacked.data(), unpacked.size(), song, error);
    }
    return parse_plain(data, size, song, error);
}

}  // namespace ymfile
