#include "plugins/vgmstreamplugin/stream_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void put_be(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

std::vector<uint8_t> adx_header(int version, size_t data_offset, uint32_t start, uint32_t end)
{
    std::vector<uint8_t> h(data_offset + 18, 0);
    put_be(h, 0, 0x8000, 2);
    put_be(h, 2, static_cast<uint32_t>(data_offset - 4), 2);
    put_be(h, 0x0C, 30000, 4);
    h[0x12] = static_cast<uint8_t>(version);
    size_t base = version == 3 ? 0x14 : 0x24;
    put_be(h, base + 4, 1, 4);
    put_be(h, base + 8, start, 4);
    put_be(h, base + 0x10, end, 4);
    return h;
}

TEST(StreamHeader, AdxLoopOfBothVersions)
{
    for (int version : {3, 4}) {
        std::vector<uint8_t> h = adx_header(version, 0x100, 1000, 20000);
        StreamHeader s = read_stream_header("adx", h.data(), h.size());
        EXPECT_EQ(s.total_samples, 30000) << version;
        EXPECT_TRUE(s.loop) << version;
        EXPECT_EQ(s.loop_start, 1000) << version;
        EXPECT_EQ(s.loop_end, 20000) << version;
    }
}

TEST(StreamHeader, AdxLoopsThatCannotBeTaken)
{
    // Loop fields inside the data, an end past the stream, an end before the start.
    std::vector<uint8_t> short_header = adx_header(3, 0x24, 1000, 20000);
    std::vector<uint8_t> past_end = adx_header(3, 0x100, 1000, 40000);
    std::vector<uint8_t> backwards = adx_header(4, 0x100, 5000, 4000);
    for (const auto* h : {&short_header, &past_end, &backwards}) {
        StreamHeader s = read_stream_header("adx", h->data(), h->size());
        EXPECT_FALSE(s.loop);
        EXPECT_EQ(s.total_samples, 30000);
    }
}

TEST(StreamHeader, CutHeadersReadNothing)
{
    std::vector<uint8_t> adx = adx_header(3, 0x100, 1000, 20000);
    for (const char* demuxer : {"adx", "brstm", "bfstm", "genh", "hca"})
        for (size_t size : {0, 1, 4, 12, 18})
            EXPECT_EQ(read_stream_header(demuxer, adx.data(), size).total_samples, -1) << demuxer << size;
    EXPECT_EQ(read_stream_header("msf", adx.data(), adx.size()).total_samples, -1);
}

TEST(StreamHeader, BfstmStreamInformation)
{
    std::vector<uint8_t> h(0x100, 0);
    memcpy(h.data(), "FSTM", 4);
    put_be(h, 4, 0xFEFF, 2);
    put_be(h, 0x10, 1, 2);        // one section
    put_be(h, 0x14, 0x4000, 2);   // INFO
    put_be(h, 0x18, 0x40, 4);
    memcpy(&h[0x40], "INFO", 4);
    put_be(h, 0x48, 0x4100, 2);   // stream information reference
    put_be(h, 0x4C, 0x18, 4);     // at INFO + 8 + 0x18
    const size_t info = 0x40 + 8 + 0x18;
    h[info + 1] = 1;
    put_be(h, info + 8, 1500, 4);
    put_be(h, info + 0x0C, 9000, 4);
    StreamHeader s = read_stream_header("bfstm", h.data(), h.size());
    EXPECT_EQ(s.total_samples, 9000);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loop_start, 1500);
    EXPECT_EQ(s.loop_end, 9000);
    h[info + 1] = 0;
    EXPECT_FALSE(read_stream_header("bfstm", h.data(), h.size()).loop);
}

TEST(StreamHeader, GenhLoopAndNoLoop)
{
    std::vector<uint8_t> h(0x40, 0);
    memcpy(h.data(), "GENH", 4);
    h[0x10] = 0xE8, h[0x11] = 0x03;  // 1000, little-endian
    h[0x14] = 0x70, h[0x15] = 0x17;  // 6000
    StreamHeader s = read_stream_header("genh", h.data(), h.size());
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loop_start, 1000);
    EXPECT_EQ(s.loop_end, 6000);
    EXPECT_EQ(s.total_samples, -1);
    for (int i = 0x10; i < 0x18; ++i)
        h[i] = 0xFF;
    EXPECT_FALSE(read_stream_header("genh", h.data(), h.size()).loop);
}

TEST(StreamHeader, HcaFramesDelayAndLoop)
{
    std::vector<uint8_t> h(0x60, 0);
    memcpy(h.data(), "HCA\0", 4);
    put_be(h, 6, 0x60, 2);
    size_t at = 8;
    memcpy(&h[at], "fmt\0", 4);
    h[at + 4] = 2;
    put_be(h, at + 8, 100, 4);   // frames
    put_be(h, at + 12, 960, 2);  // encoder delay
    put_be(h, at + 14, 64, 2);
    at += 16;
    memcpy(&h[at], "comp", 4);
    at += 16;
    // Masked names are read too.
    const char loop[] = "loop";
    for (int i = 0; i < 4; ++i)
        h[at + i] = static_cast<uint8_t>(loop[i] | 0x80);
    put_be(h, at + 4, 10, 4);
    put_be(h, at + 8, 89, 4);
    put_be(h, at + 12, 100, 2);
    put_be(h, at + 14, 24, 2);
    StreamHeader s = read_stream_header("hca", h.data(), h.size());
    EXPECT_EQ(s.total_samples, 100 * 1024 - 960 - 64);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loop_start, 10 * 1024 + 100 - 960);
    EXPECT_EQ(s.loop_end, 90 * 1024 - 24 - 960);
}

}  // namespace
