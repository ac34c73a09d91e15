#include "plugins/vgmstreamplugin/stream_header.h"

#include <cstring>

namespace {

// Bounds-checked reads; a field beyond the bytes reads as `ok` = false.
class Reader {
  public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool ok() const { return ok_; }
    bool has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint32_t be(size_t offset, int count)
    {
        if (!has(offset, static_cast<size_t>(count)))
            return ok_ = false, 0;
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | bytes_[offset + i];
        return value;
    }
    uint32_t le(size_t offset, int count)
    {
        if (!has(offset, static_cast<size_t>(count)))
            return ok_ = false, 0;
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | bytes_[offset + i];
        return value;
    }
    // Big-endian unless little is set.
    uint32_t word(size_t offset, int count, bool little) { return little ? le(offset, count) : be(offset, count); }
    bool tag(size_t offset, const char* text) const
    {
        size_t n = strlen(text);
        return has(offset, n) && memcmp(bytes_ + offset, text, n) == 0;
    }
    uint8_t byte(size_t offset) { return static_cast<uint8_t>(be(offset, 1)); }

  private:
    const uint8_t* bytes_;
    size_t size_;
    bool ok_ = true;
};

// A loop inside [0, total] (total -1: unknown) with start < end.
void set_loop(StreamHeader& header, int64_t start, int64_t end)
{
    if (start < 0 || end <= start || (header.total_samples >= 0 && end > header.total_samples))
        return;
    header.loop = true;
    header.loop_start = start;
    header.loop_end = end;
}

// Version 3 keeps its loop at 0x14, version 4 at 0x24 (after 16 more bytes);
// the loop fields must lie before the data.
StreamHeader read_adx(Reader& r)
{
    StreamHeader header;
    if (r.be(0, 2) != 0x8000)
        return header;
    size_t data_offset = r.be(2, 2) + 4u;
    uint32_t total = r.be(0x0C, 4);
    int version = r.byte(0x12);
    if (!r.ok())
        return header;
    header.total_samples = total;
    size_t base = version == 3 ? 0x14 : version == 4 ? 0x24 : 0;
    if (base == 0 || data_offset < base + 0x18)
        return header;
    uint32_t enabled = r.be(base + 4, 4);
    uint32_t start = r.be(base + 8, 4);
    uint32_t end = r.be(base + 0x10, 4);
    if (r.ok() && enabled)
        set_loop(header, start, end);
    return header;
}

// The stream information of the Nintendo formats: the loop flag at 1, the
// loop start at 8, the sample count at 0x0C; a loop runs to the stream's end.
StreamHeader read_stream_info(Reader& r, size_t info, bool little)
{
    StreamHeader header;
    uint8_t looped = r.byte(info + 1);
    uint32_t loop_start = r.word(info + 8, 4, little);
    uint32_t total = r.word(info + 0x0C, 4, little);
    if (!r.ok())
        return header;
    header.total_samples = total;
    if (looped)
        set_loop(header, loop_start, total);
    return header;
}

// RSTM: HEAD's first reference points at the stream information; its loop
// runs to the end of the stream.
StreamHeader read_brstm(Reader& r)
{
    StreamHeader header;
    if (!r.tag(0, "RSTM"))
        return header;
    bool little = r.be(4, 2) == 0xFFFE;
    size_t head = r.word(0x10, 4, little);
    if (!r.ok() || !r.tag(head, "HEAD"))
        return header;
    return read_stream_info(r, head + 8 + r.word(head + 0x0C, 4, little), little);
}

// FSTM/CSTM: the INFO block's first reference is the stream information.
StreamHeader read_bfstm(Reader& r)
{
    StreamHeader header;
    if (!r.tag(0, "FSTM") && !r.tag(0, "CSTM"))
        return header;
    bool little = r.be(4, 2) == 0xFFFE;
    int sections = static_cast<int>(r.word(0x10, 2, little));
    size_t info = 0;
    for (int i = 0; i < sections && i < 8 && r.ok(); ++i)
        if (r.word(0x14 + 12 * i, 2, little) == 0x4000)
            info = r.word(0x14 + 12 * i + 4, 4, little);
    if (!r.ok() || info == 0 || !r.tag(info, "INFO"))
        return header;
    return read_stream_info(r, info + 8 + r.word(info + 8 + 4, 4, little), little);
}

// GENH keeps the loop as two sample numbers, 0xFFFFFFFF for none; it states
// no length.
StreamHeader read_genh(Reader& r)
{
    StreamHeader header;
    if (!r.tag(0, "GENH"))
        return header;
    uint32_t start = r.le(0x10, 4);
    uint32_t end = r.le(0x14, 4);
    if (r.ok() && start != 0xFFFFFFFFu && end != 0xFFFFFFFFu)
        set_loop(header, start, end);
    return header;
}

// HCA: chunks after the 8-byte head, their names possibly masked with 0x80;
// "fmt" gives the frame count and the encoder's delay, "loop" the frames and
// the offsets inside them. 1024 samples a frame.
StreamHeader read_hca(Reader& r)
{
    StreamHeader header;
    auto chunk_is = [&](size_t offset, const char* name) {
        for (int i = 0; i < 4; ++i)
            if ((r.byte(offset + i) & 0x7F) != static_cast<uint8_t>(name[i]))
                return false;
        return r.ok();
    };
    if (!chunk_is(0, "HCA\0"))
        return header;
    size_t header_size = r.be(6, 2);
    uint32_t frames = 0, delay = 0, padding = 0;
    bool looped = false;
    uint32_t loop_first = 0, loop_last = 0, loop_delay = 0, loop_padding = 0;
    bool have_format = false;
    for (size_t at = 8; at + 4 <= header_size && r.ok();) {
        if (chunk_is(at, "fmt\0")) {
            frames = r.be(at + 8, 4);
            delay = r.be(at + 12, 2);
            padding = r.be(at + 14, 2);
            have_format = r.ok();
            at += 16;
        } else if (chunk_is(at, "loop")) {
            loop_first = r.be(at + 4, 4);
            loop_last = r.be(at + 8, 4);
            loop_delay = r.be(at + 12, 2);
            loop_padding = r.be(at + 14, 2);
            looped = r.ok();
            at += 16;
        } else if (chunk_is(at, "comp") || chunk_is(at, "dec\0")) {
            at += 16;
        } else if (chunk_is(at, "vbr\0") || chunk_is(at, "rva\0")) {
            at += 8;
        } else if (chunk_is(at, "ath\0") || chunk_is(at, "ciph")) {
            at += 6;
        } else {
            break;  // "comm", "pad" and the data: nothing further we read
        }
    }
    if (!have_format)
        return header;
    int64_t total = int64_t{frames} * 1024 - delay - padding;
    if (total < 0)
        return header;
    header.total_samples = total;
    if (looped) {
        int64_t start = int64_t{loop_first} * 1024 + loop_delay - delay;
        int64_t end = (int64_t{loop_last} + 1) * 1024 - loop_padding - delay;
        set_loop(header, start, end);
    }
    return header;
}

}  // namespace

StreamHeader read_stream_header(const char* demuxer, const uint8_t* bytes, size_t size)
{
    Reader r(bytes, size);
    if (strcmp(demuxer, "adx") == 0)
        return read_adx(r);
    if (strcmp(demuxer, "brstm") == 0)
        return read_brstm(r);
    if (strcmp(demuxer, "bfstm") == 0)
        return read_bfstm(r);
    if (strcmp(demuxer, "genh") == 0)
        return read_genh(r);
    if (strcmp(demuxer, "hca") == 0)
        return read_hca(r);
    return StreamHeader{};
}
