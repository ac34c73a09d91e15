#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/lh5_unpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/stsoundplugin/ym_test_support.h"
#include "tools/ym_fixtures/fixture_tunes.h"

namespace ymtest {
namespace {

using ymwriter::Frame;
using ymwriter::Tune;

// Frames whose every register differs, so a mixed-up layout shows.
std::vector<Frame> counting_frames(int count)
{
    std::vector<Frame> frames;
    for (int f = 0; f < count; ++f) {
        Frame frame;
        for (int r = 0; r < 16; ++r)
            frame[size_t(r)] = uint8_t(f * 16 + r);
        frames.push_back(frame);
    }
    return frames;
}

bool refuses(const std::vector<uint8_t>& bytes, std::string* why = nullptr)
{
    ymfile::Song song;
    std::string error;
    bool ok = ymfile::parse(bytes.data(), bytes.size(), song, error);
    if (why)
        *why = error;
    return !ok && !error.empty();
}

TEST(YmFile, EveryFormatAndLayoutGivesTheSameFrames)
{
    struct Case {
        const char* id;
        bool interleaved;
        ymfile::Format format;
        int registers;
    };
    for (Case c : {Case{"YM2!", true, ymfile::Format::Ym2, 14}, Case{"YM3!", true, ymfile::Format::Ym3, 14},
                   Case{"YM3b", true, ymfile::Format::Ym3b, 14}, Case{"YM4!", true, ymfile::Format::Ym4, 16},
                   Case{"YM4!", false, ymfile::Format::Ym4, 16}, Case{"YM5!", true, ymfile::Format::Ym5, 16},
                   Case{"YM5!", false, ymfile::Format::Ym5, 16}, Case{"YM6!", true, ymfile::Format::Ym6, 16},
                   Case{"YM6!", false, ymfile::Format::Ym6, 16}}) {
        Tune t;
        t.id = c.id;
        t.interleaved = c.interleaved;
        t.frames = counting_frames(7);
        ymfile::Song song = parse_tune(t);
        EXPECT_EQ(song.format, c.format) << c.id;
        ASSERT_EQ(song.frame_count, 7u) << c.id;
        for (uint32_t f = 0; f < 7; ++f)
            for (int r = 0; r < 16; ++r)
                ASSERT_EQ(song.frame(f)[r], r < c.registers ? uint8_t(f * 16 + r) : 0)
                    << c.id << " interleaved " << c.interleaved << " frame " << f << " register " << r;
        EXPECT_EQ(song.clock, 2000000u);
        EXPECT_EQ(song.frame_rate, 50u);
    }
}

TEST(YmFile, HeaderFieldsAndTexts)
{
    Tune t;
    t.id = "YM6!";
    t.frames = counting_frames(30);
    t.clock = 1773400;
    t.rate = 60;
    t.loop_frame = 12;
    t.name = "Name";
    t.author = "Author";
    t.comment = "Comment";
    t.extra = {1, 2, 3};
    ymfile::Song song = parse_tune(t);
    EXPECT_EQ(song.clock, 1773400u);
    EXPECT_EQ(song.frame_rate, 60u);
    EXPECT_EQ(song.loop_frame, 12u);
    EXPECT_EQ(song.name, "Name");
    EXPECT_EQ(song.author, "Author");
    EXPECT_EQ(song.comment, "Comment");
    EXPECT_EQ(song.frame(29)[0], uint8_t(29 * 16));

    Tune old;
    old.id = "YM3b";
    old.frames = counting_frames(300);
    old.loop_frame = 0x11D;  // stored little-endian at the end
    EXPECT_EQ(parse_tune(old).loop_frame, 0x11Du);
}

TEST(YmFile, DigidrumsBecomeVolumes)
{
    Tune t;
    t.id = "YM5!";
    t.frames = counting_frames(2);
    t.drums = {{0, 128, 255}, {}, {0x0F, 0x1A}};
    ymfile::Song song = parse_tune(t);
    ASSERT_EQ(song.drums.size(), 3u);
    EXPECT_EQ(song.drums[0], (std::vector<uint8_t>{0, ymfile::volume_for_level(128), 15}));
    EXPECT_TRUE(song.drums[1].empty());

    t.drum_attributes = ymfile::kDrumsSigned;
    song = parse_tune(t);
    EXPECT_EQ(song.drums[0], (std::vector<uint8_t>{ymfile::volume_for_level(128), 0, ymfile::volume_for_level(127)}));

    t.drum_attributes = ymfile::kDrums4Bit;
    song = parse_tune(t);
    EXPECT_EQ(song.drums[2], (std::vector<uint8_t>{0x0F, 0x0A}));

    // Loudness rises with the level, about 1.5 dB per 5-bit step.
    EXPECT_EQ(ymfile::volume_for_level(0), 0);
    EXPECT_EQ(ymfile::volume_for_level(255), 15);
    EXPECT_EQ(ymfile::volume_for_level(128), 13);  // -6 dB is two volume steps
    for (int level = 1; level < 256; ++level)
        EXPECT_GE(ymfile::volume_for_level(level), ymfile::volume_for_level(level - 1)) << level;
}

TEST(YmFile, CommittedFixturesAreTheWritersTunes)
{
    for (const ymwriter::NamedTune& t : ymwriter::fixture_tunes())
        EXPECT_EQ(read_bytes(fixture(t.file)), ymwriter::write(t.tune)) << t.file;
}

TEST(YmFile, PackedCopiesLoadTheSame)
{
    for (const char* name : {"tone", "drums", "loop", "melody"}) {
        std::vector<uint8_t> plain = read_bytes(fixture(std::string(name) + ".ym"));
        std::vector<uint8_t> packed = read_bytes(fixture(std::string(name) + "_lh5.ym"));
        ASSERT_TRUE(ymfile::is_lha(packed.data(), packed.size())) << name;
        ASSERT_LT(packed.size(), plain.size()) << name;
        ymfile::Song a, b;
        std::string error;
        ASSERT_TRUE(ymfile::parse(plain.data(), plain.size(), a, error)) << error;
        ASSERT_TRUE(ymfile::parse(packed.data(), packed.size(), b, error)) << name << ": " << error;
        EXPECT_EQ(a.frames, b.frames) << name;
        EXPECT_EQ(a.drums, b.drums) << name;
        EXPECT_EQ(a.name, b.name) << name;
        EXPECT_EQ(a.loop_frame, b.loop_frame) << name;
    }
}

TEST(YmFile, DamagedPackedFilesAreRefused)
{
    std::vector<uint8_t> packed = read_bytes(fixture("tone_lh5.ym"));
    std::string why;
    for (size_t cut : {size_t(22), size_t(40), packed.size() / 2, packed.size() - 8})
        EXPECT_TRUE(refuses(std::vector<uint8_t>(packed.begin(), packed.begin() + long(cut)), &why)) << cut;
    std::vector<uint8_t> flipped = packed;
    flipped[flipped.size() - 10] ^= 0x55;
    EXPECT_TRUE(refuses(flipped, &why));
}

TEST(YmFile, TruncatedFilesAreRefused)
{
    Tune t;
    t.id = "YM6!";
    t.frames = counting_frames(5);
    t.drums = {{1, 2, 3, 4}};
    t.name = "n";
    t.extra = {9, 9};
    std::vector<uint8_t> whole = write(t);
    // The closing "End!" is not needed; anything shorter is.
    for (size_t size = 0; size < whole.size() - 4; ++size)
        EXPECT_TRUE(refuses(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)))) << size;
    Tune old;
    old.id = "YM3b";
    old.frames = counting_frames(3);
    std::vector<uint8_t> ym3b = write(old);
    for (size_t size : {size_t(0), size_t(3), size_t(4), size_t(7), size_t(8), size_t(21)})
        EXPECT_TRUE(refuses(std::vector<uint8_t>(ym3b.begin(), ym3b.begin() + long(size)))) << size;
}

TEST(YmFile, LyingHeadersAreRefused)
{
    Tune t;
    t.id = "YM5!";
    t.frames = counting_frames(4);
    t.drums = {{1, 2, 3}};
    t.name = "n";
    const std::vector<uint8_t> good = write(t);
    ASSERT_FALSE(refuses(good));
    struct Lie {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Offsets in a YM5 header: frames 12, attributes 16, drums 20, clock 22,
    // rate 26, loop 28, extra 32, first drum size 34.
    for (const Lie& lie : {Lie{"frame count", 12, {0, 0, 0, 5}}, Lie{"huge frame count", 12, {0xFF, 0xFF, 0xFF, 0xFF}},
                           Lie{"drum count", 20, {0, 2}}, Lie{"drum size", 34, {0, 0, 0x10, 0}},
                           Lie{"huge drum size", 34, {0xFF, 0xFF, 0xFF, 0xF0}}, Lie{"clock", 22, {0, 0, 0, 0}},
                           Lie{"fast clock", 22, {0x01, 0, 0, 0}},
                           Lie{"rate", 26, {0, 0}}, Lie{"loop frame", 28, {0, 0, 0, 4}},
                           Lie{"extra size", 32, {0xFF, 0xFF}}, Lie{"check string", 4, {'l'}}}) {
        std::vector<uint8_t> bytes = good;
        std::copy(lie.bytes.begin(), lie.bytes.end(), bytes.begin() + long(lie.offset));
        std::string why;
        EXPECT_TRUE(refuses(bytes, &why)) << lie.what;
    }
    // Texts without their ending zero.
    std::vector<uint8_t> open_text(good.begin(), good.begin() + 34 + 4 + 3 + 1);
    EXPECT_TRUE(refuses(open_text));
    EXPECT_TRUE(refuses(std::vector<uint8_t>{'Y', 'M', '7', '!', 0, 0, 0, 0}));

    Tune old;
    old.id = "YM3b";
    old.frames = counting_frames(3);
    old.loop_frame = 3;
    EXPECT_TRUE(refuses(write(old)));
}

}  // namespace
}  // namespace ymtest
