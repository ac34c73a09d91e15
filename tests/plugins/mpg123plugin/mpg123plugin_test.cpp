// The MPEG plug-in on its own: names, song information, length, seeking.
#include "plugins/mpg123plugin/mpg123plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/mpg123plugin/mp3_fixtures.h"

namespace {

Plugin* Record()
{
    static Plugin* record = mpg123plugin::get_plugin();
    return record;
}

// Everything fill_buffer gives, in requests of `request` bytes.
std::vector<uint8_t> DecodeAll(Plugin* p, int request = 32768)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(static_cast<size_t>(request));
    for (int got; (got = p->fill_buffer(buf.data(), request)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    return out;
}

// The read() calls this process has made; -1 where the kernel does not tell.
long ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

} // namespace

TEST(Mpg123Plugin, TakesMpegNamesOnly)
{
    Plugin* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "mpg123");
    EXPECT_EQ(p->clockfreq, 300);
    EXPECT_EQ(p->init_data, nullptr);
    for (const char* name : {"a.mp3", "B.MP3", "c.mp2", "d.Mp1", "dir.mp3/e.mp3"})
        EXPECT_TRUE(p->can_handle(name)) << name;
    for (const char* name : {"a.mp3.txt", "mp3", "a.mp4", "dir.mp3/e"})
        EXPECT_FALSE(p->can_handle(name)) << name;
}

TEST(Mpg123Plugin, DecodesLikeTheReferenceDecoder)
{
    const std::string mp3 =
        mp3_fixtures::MakeMp3("plugin_tagged", 1.5, 44100, 2,
                              "--id3v2-only --tt 'Song' --tl 'Album' --ta 'Artist' --tg 'Rock'");
    Plugin* p = Record();
    ASSERT_EQ(p->init_file(mp3.c_str()), 0);
    EXPECT_EQ(p->frequency, 44100);
    EXPECT_EQ(p->channels, 2);
    EXPECT_EQ(p->subtunes, 1);
    ASSERT_EQ(p->info_count, 5);
    const std::string keys[] = {"Title", "Album", "Artist", "Genre", "Format"};
    const std::string values[] = {"Song", "Album", "Artist", "Rock", "MP3"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->info_keys[i], keys[i]);
        EXPECT_EQ(p->info_values[i], values[i]);
    }
    const std::vector<uint8_t> reference = mp3_fixtures::ReferencePcm(mp3);
    // Odd request sizes end in the middle of a frame at every step.
    EXPECT_EQ(DecodeAll(p, 8192 + 12), reference);
    EXPECT_EQ(p->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
    p->close_song();
    p->close_song();
    EXPECT_EQ(p->info_count, 0);
    EXPECT_EQ(p->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
    EXPECT_EQ(p->set_position(1000, 0), 0);
}

// At rates that are no whole number of kHz the length once came out 0.23%
// long: more than a frame (26 ms) from 12 s on.
TEST(Mpg123Plugin, LengthWithinOneFrameOfTheReference)
{
    struct Case {
        int rate, channels;
        double seconds;
    };
    const Case cases[] = {{44100, 2, 20.0}, {22050, 1, 20.0}, {48000, 2, 2.5}};
    Plugin* p = Record();
    for (const Case& c : cases) {
        const std::string name = "plugin_length_" + std::to_string(c.rate);
        const std::string mp3 = mp3_fixtures::MakeMp3(name, c.seconds, c.rate, c.channels);
        const size_t frames = mp3_fixtures::ReferencePcm(mp3).size() / (2 * c.channels);
        ASSERT_EQ(p->init_file(mp3.c_str()), 0) << name;
        const int frame_samples = c.rate < 32000 ? 576 : 1152;  // layer 3, MPEG-2 / MPEG-1
        EXPECT_NEAR(p->length, frames * 1000.0 / c.rate, frame_samples * 1000.0 / c.rate) << name;
        p->close_song();
    }
}

// An APE tag (version 2, header and footer) of one item of `value_bytes`.
std::vector<uint8_t> ApeTag(size_t value_bytes)
{
    std::vector<uint8_t> item = {0, 0, 0, 0, 0, 0, 0, 0, 'C', 'o', 'v', 'e', 'r', 0};
    for (int i = 0; i < 4; ++i)
        item[i] = static_cast<uint8_t>(value_bytes >> (8 * i));
    item.resize(item.size() + value_bytes, 0x55);
    const uint32_t size = static_cast<uint32_t>(item.size() + 32);
    auto frame = [size](uint32_t flags) {
        std::vector<uint8_t> bytes = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
        for (uint32_t word : {2000u, size, 1u, flags})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        bytes.resize(bytes.size() + 8, 0);
        return bytes;
    };
    std::vector<uint8_t> tag = frame(0xA0000000u);
    tag.insert(tag.end(), item.begin(), item.end());
    const std::vector<uint8_t> footer = frame(0x80000000u);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// Without a Xing or Info frame the library only guesses the length from the
// file's size and the first frame's bitrate; tags in that size count too.
TEST(Mpg123Plugin, LengthWithoutAnInfoFrameOrWithTags)
{
    struct Case {
        const char* name;
        int rate, channels;
        const char* lame_options;
        size_t ape_bytes; // an APE tag of that size appended, when not 0
    };
    const Case cases[] = {
        {"vbr_no_xing", 44100, 2, "-V 2 -t", 0},
        {"vbr_no_xing_mono", 22050, 1, "-V 5 -t", 0},
        {"id3v2_no_info", 44100, 2, "-t --id3v2-only --pad-id3v2-size 30000 --tt Song", 0},
        {"ape_no_info", 44100, 2, "-t", 20000},
        {"id3v2_and_ape", 44100, 2, "-V 2 --id3v2-only --pad-id3v2-size 30000 --tt Song", 20000},
    };
    Plugin* p = Record();
    for (const Case& c : cases) {
        const std::string mp3 = mp3_fixtures::MakeMp3(std::string("plugin_") + c.name, 10.3, c.rate,
                                                      c.channels, c.lame_options);
        if (c.ape_bytes) {
            std::vector<uint8_t> bytes = mp3_fixtures::ReadFile(mp3);
            const std::vector<uint8_t> tag = ApeTag(c.ape_bytes);
            bytes.insert(bytes.end(), tag.begin(), tag.end());
            mp3_fixtures::WriteFile(mp3, bytes);
        }
        const size_t frames = mp3_fixtures::ReferencePcm(mp3).size() / (2 * c.channels);
        ASSERT_EQ(p->init_file(mp3.c_str()), 0) << c.name;
        const int frame_samples = c.rate < 32000 ? 576 : 1152;
        EXPECT_NEAR(p->length, frames * 1000.0 / c.rate, frame_samples * 1000.0 / c.rate) << c.name;
        EXPECT_EQ(DecodeAll(p).size(), frames * 2 * c.channels) << c.name;
        p->close_song();
    }
}

TEST(Mpg123Plugin, MonoLayer2AndNoTag)
{
    ASSERT_TRUE(mp3_fixtures::Run("sox -n -r 32000 -c 1 -b 16 plugin_mono.wav synth 0.5 sine 300"));
    ASSERT_TRUE(mp3_fixtures::Run(
        "ffmpeg -y -loglevel error -i plugin_mono.wav -c:a mp2 -b:a 64k plugin_mono.mp2"));
    Plugin* p = Record();
    ASSERT_EQ(p->init_file("plugin_mono.mp2"), 0);
    EXPECT_EQ(p->frequency, 32000);
    EXPECT_EQ(p->channels, 1);
    ASSERT_EQ(p->info_count, 2);
    EXPECT_EQ(p->info_keys[0], "File");
    EXPECT_EQ(p->info_values[0], "plugin_mono.mp2");
    EXPECT_EQ(p->info_values[1], "MP2");
    EXPECT_EQ(DecodeAll(p), mp3_fixtures::ReferencePcm("plugin_mono.mp2"));
    p->close_song();
}

TEST(Mpg123Plugin, SeeksBySamplesAndStopsAtTheStart)
{
    const std::string mp3 = mp3_fixtures::MakeMp3("plugin_seek", 3.0);
    const std::vector<uint8_t> reference = mp3_fixtures::ReferencePcm(mp3);
    Plugin* p = Record();
    ASSERT_EQ(p->init_file(mp3.c_str()), 0);
    std::vector<uint8_t> buf(32768);
    ASSERT_EQ(p->fill_buffer(buf.data(), 32768), 32768); // 8192 frames in
    EXPECT_EQ(p->set_position(1000, 0), 1000);
    std::vector<uint8_t> after = DecodeAll(p);
    const size_t offset = (8192 + 44100) * 4;
    ASSERT_EQ(after.size(), reference.size() - offset);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + offset));

    ASSERT_EQ(p->init_file(mp3.c_str()), 0);
    ASSERT_EQ(p->fill_buffer(buf.data(), 8192), 8192);
    EXPECT_EQ(p->set_position(-4000, 0), -2048 * 1000 / 44100); // clamped at sample 0
    EXPECT_EQ(DecodeAll(p), reference);
    EXPECT_EQ(p->set_position(0, 3), 0);

    // Past the end the seek stops at the end: the time returned is the rest.
    ASSERT_EQ(p->init_file(mp3.c_str()), 0);
    ASSERT_EQ(p->fill_buffer(buf.data(), 32768), 32768);
    const long frames = static_cast<long>(reference.size() / 4);
    EXPECT_EQ(p->set_position(60000, 0), (frames - 8192) * 1000 / 44100);
    EXPECT_EQ(p->fill_buffer(buf.data(), 8192), 0);
    p->close_song();
}

// A frame is a header and a body: read straight from the file, each was a
// read() of its own, 76 a second. The frame count of a file without an Info
// frame reads it all once more.
TEST(Mpg123Plugin, ReadsItsFileInLargeBlocks)
{
    if (ReadCalls() < 0)
        GTEST_SKIP() << "no read count in /proc/self/io";
    Plugin* p = Record();
    for (const char* lame_options : {"", "-t"}) {
        const std::string mp3 = mp3_fixtures::MakeMp3("plugin_reads", 10.0, 44100, 2, lame_options);
        const long file_bytes = static_cast<long>(mp3_fixtures::ReadFile(mp3).size());
        const long before = ReadCalls();
        ASSERT_EQ(p->init_file(mp3.c_str()), 0) << lame_options;
        std::vector<uint8_t> buf(32768);
        ASSERT_EQ(p->fill_buffer(buf.data(), 32768), 32768);
        EXPECT_NE(p->set_position(5000, 0), 0);
        const size_t rest = DecodeAll(p).size();
        p->close_song();
        EXPECT_GT(rest, 0u);
        EXPECT_LE(ReadCalls() - before, 2 * (file_bytes / 65536 + 8)) << lame_options;
    }
}

TEST(Mpg123Plugin, BadFilesFailTheirStart)
{
    Plugin* p = Record();
    mp3_fixtures::WriteFile("plugin_empty.mp3", {});
    std::vector<uint8_t> text;
    for (int i = 0; i < 400; ++i)
        for (char c : std::string("this is not an mp3 file\n"))
            text.push_back(static_cast<uint8_t>(c));
    mp3_fixtures::WriteFile("plugin_text.mp3", text);
    EXPECT_EQ(p->init_file("plugin_empty.mp3"), -3);
    EXPECT_EQ(p->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
    EXPECT_EQ(p->init_file("plugin_text.mp3"), -3);
    EXPECT_EQ(p->init_file("plugin_missing.mp3"), -2);
    p->close_song();
    p->close_song();
}

TEST(RenderTool, WritesWhatTheReferenceDecodes)
{
    const std::string mp3 = mp3_fixtures::MakeMp3("plugin_render", 3.0);
    const std::vector<uint8_t> reference = mp3_fixtures::ReferencePcm(mp3);
    const std::string tool = std::string(VELMORA_BUILD_DIR) + "/tools/render/velmora-render";
    struct Case {
        std::string options;
        size_t from, bytes; // of the reference
    };
    const Case cases[] = {
        {"", 0, reference.size()},
        {"--seek 1000 --seconds 1", 44100 * 4, 44100 * 4},
        {"--seconds 60", 0, reference.size()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mp3_fixtures::Run(tool + " " + mp3 + " plugin_render.wav " + c.options))
            << c.options;
        const std::vector<uint8_t> wav = mp3_fixtures::ReadFile("plugin_render.wav");
        ASSERT_EQ(wav.size(), 44 + c.bytes) << c.options;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_TRUE(
            std::equal(wav.begin() + 44, wav.end(), reference.begin() + static_cast<long>(c.from)))
            << c.options;
    }
    EXPECT_FALSE(mp3_fixtures::Run(tool + " nothing.xyz out.wav"));
    EXPECT_FALSE(mp3_fixtures::Run(tool + " " + mp3));
}
