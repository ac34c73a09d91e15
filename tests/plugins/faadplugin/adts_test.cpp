#include "plugins/faadplugin/adts.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(AdtsHeader, ReadsSyncRateAndFrameLength)
{
    // 44100 Hz (index 4), stereo, frame length 372 (0x174).
    const unsigned char header[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x9F, 0xFC};
    EXPECT_TRUE(adts::is_sync(header));
    EXPECT_EQ(adts::sample_rate(header), 44100);
    EXPECT_EQ(adts::frame_length(header), 372);
    const unsigned char layer1[] = {0xFF, 0xF3};  // layer bits set: MPEG audio, not ADTS
    EXPECT_FALSE(adts::is_sync(layer1));
    const unsigned char reserved[] = {0xFF, 0xF1, 0x3C};  // index 15
    EXPECT_EQ(adts::sample_rate(reserved), 0);
    const unsigned char bytes[] = {0x00, 0xFF, 0x00, 0xFF, 0xF9, 0x00};
    EXPECT_EQ(adts::find_sync(bytes, 6), 3);
    EXPECT_EQ(adts::find_sync(bytes, 4), -1);
}

TEST(AdtsHeader, FrameHeadersAndTheirStream)
{
    const unsigned char stereo[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x9F};
    EXPECT_TRUE(adts::is_frame_header(stereo));
    struct Case {
        unsigned char bytes[6];
        bool header, same;
    };
    const Case cases[] = {
        {{0xFF, 0xF1, 0x50, 0x80, 0x00, 0xDF}, false, true},  // length 6: less than a header
        {{0xFF, 0xF1, 0x50, 0x80, 0xC1, 0x5F}, false, true},  // 1546 = 2 x 768 + 10: too long
        {{0xFF, 0xF1, 0x50, 0x80, 0xC1, 0x3F}, true, true},   // 1545: the longest stereo frame
        {{0xFF, 0xF1, 0x50, 0x40, 0x2E, 0x9F}, true, false},  // mono
        {{0xFF, 0xF1, 0x4C, 0x80, 0x2E, 0x9F}, true, false},  // 48000 Hz
        {{0xFF, 0xF1, 0x7C, 0x80, 0x2E, 0x9F}, false, false}, // reserved rate
        {{0xFF, 0xF1, 0x52, 0xBC, 0x2E, 0x9F}, true, true},   // private and copyright bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adts::is_frame_header(c.bytes), c.header) << &c - cases;
        EXPECT_EQ(adts::same_stream(c.bytes, stereo), c.same) << &c - cases;
    }
    // A header is found only with its six bytes inside the count.
    const unsigned char bytes[] = {0xFF, 0xF1, 0x50, 0x40, 0x2E, 0x9F, 0x00, 0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x9F};
    EXPECT_EQ(adts::find_frame(bytes, 13, nullptr), 0);
    EXPECT_EQ(adts::find_frame(bytes, 13, stereo), 7);
    EXPECT_EQ(adts::find_frame(bytes, 12, stereo), -1);
}

TEST(AdtsHeader, SummaryOfAScan)
{
    adts::Summary s = adts::summarize(430, 159960, 44100);
    EXPECT_EQ(s.bitrate, 128);
    EXPECT_EQ(static_cast<int>(s.seconds * 1000), 9984);
    adts::Summary none = adts::summarize(0, 0, 44100);
    EXPECT_EQ(none.bitrate, 0);
    EXPECT_EQ(none.seconds, 0.0f);
    EXPECT_EQ(adts::summarize(10, 3720, 0).seconds, 1.0f);  // unknown rate
}

TEST(AdifHeader, BitrateFieldWithAndWithoutCopyrightId)
{
    // 128000 = 0x1F400: bits 22-19 0x0, 18-11 0x3E, 10-3 0x80, 2-0 0.
    const unsigned char plain[17] = {'A', 'D', 'I', 'F', 0x10, 0x3E, 0x80, 0x00};
    EXPECT_EQ(adts::adif_bitrate(plain), 128000);
    unsigned char with_id[17] = {'A', 'D', 'I', 'F', 0x80};
    with_id[13] = 0x10, with_id[14] = 0x3E, with_id[15] = 0x80;
    EXPECT_EQ(adts::adif_bitrate(with_id), 128000);
}

TEST(AdifHeader, LengthInWholeSecondsUpToTheIntRange)
{
    struct Case {
        long file_size;
        int bits;
        int ms;
    } cases[] = {{2840, 48000, 0},       {160000, 128000, 10000}, {168000, 128000, 11000}, {0, 128000, 0},
                 {1000, 0, -1},          {268435, 1, 2147480000}, {270000, 1, INT_MAX},    {LONG_MAX, 1, INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(adts::adif_length_ms(c.file_size, c.bits), c.ms) << c.file_size << " at " << c.bits;
}

TEST(Id3v2, SizeTakesTheBytesWhole)
{
    const unsigned char tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01};
    EXPECT_EQ(adts::id3v2_size(tag), 257 + 10);
    const unsigned char wide[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0x00};
    EXPECT_EQ(adts::id3v2_size(wide), (0x80 << 7) + 10);
}

}  // namespace
