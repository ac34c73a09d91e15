#include "plugins/vgmstreamplugin/vgmstream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "player/formats_database.h"
#include "tests/plugins/vgmstreamplugin/stream_test_support.h"

namespace {

using stream_test::ffmpeg_decode;
using stream_test::ffprobe_frames;
using stream_test::have_ffmpeg;
using stream_test::source_values;
using stream_test::stream_fixture;

struct Closer {
    void operator()(VGMSTREAM* s) const { close_vgmstream(s); }
};
using Stream = std::unique_ptr<VGMSTREAM, Closer>;

Stream open_stream(const std::string& name)
{
    return Stream(init_vgmstream(stream_fixture(name).c_str()));
}

std::vector<int16_t> render(VGMSTREAM* s, int frames)
{
    std::vector<int16_t> values(static_cast<size_t>(frames) * s->channels);
    // Odd request sizes, as the plug-in's requests need not match the blocks.
    for (int done = 0; done < frames;) {
        int n = std::min(777, frames - done);
        render_vgmstream(values.data() + static_cast<size_t>(done) * s->channels, n, s);
        done += n;
    }
    return values;
}

std::vector<int16_t> frames_of(const std::vector<int16_t>& values, int channels, size_t first, size_t count)
{
    return std::vector<int16_t>(values.begin() + static_cast<long>(first * channels),
                                values.begin() + static_cast<long>((first + count) * channels));
}

TEST(StreamFormats, FormatsDbListsExactlyWhatTheAdapterOpens)
{
    std::set<std::string> opened;
    for (const StreamFormat* f = kStreamFormats; f->demuxer; ++f) {
        EXPECT_NE(av_find_input_format(f->demuxer), nullptr) << f->demuxer;
        std::stringstream list(f->extensions);
        for (std::string ext; std::getline(list, ext, ',');)
            opened.insert(ext);
    }
    FormatsDatabase db;
    ASSERT_TRUE(db.Load("[VGMSTREAM]", (std::string(VELMORA_SOURCE_DIR) + "/data/formats.db").c_str()));
    std::set<std::string> listed(db.entries().begin(), db.entries().end());
    EXPECT_EQ(listed, opened);
    EXPECT_EQ(listed.size(), db.entries().size()) << "no duplicates";
}

// Stream lengths as ffprobe counts the decoded frames, and the samples as
// ffmpeg decodes them.
TEST(StreamAdapter, PlainStreamsMatchFfmpeg)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    for (const char* name : {"plain.adx", "stereo.genh", "surround.genh"}) {
        Stream s = open_stream(name);
        ASSERT_TRUE(s) << name;
        const std::string path = stream_fixture(name);
        EXPECT_EQ(s->num_samples, ffprobe_frames(path)) << name;
        EXPECT_FALSE(s->loop_flag) << name;
        EXPECT_EQ(get_vgmstream_play_samples(1.0, 0.0, 0.0, s.get()), s->num_samples) << name;
        std::vector<int16_t> reference = ffmpeg_decode(path);
        std::vector<int16_t> played = render(s.get(), s->num_samples + 100);
        ASSERT_EQ(reference.size(), static_cast<size_t>(s->num_samples) * s->channels) << name;
        EXPECT_EQ(frames_of(played, s->channels, 0, s->num_samples), reference) << name;
        // Silence after the end.
        EXPECT_EQ(frames_of(played, s->channels, s->num_samples, 100),
                  std::vector<int16_t>(100 * s->channels, 0))
            << name;
    }
}

TEST(StreamAdapter, GenhPlaysItsSource)
{
    Stream stereo = open_stream("stereo.genh");
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->sample_rate, 22050);
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->num_samples, 4000);
    std::vector<int16_t> source = source_values("stereo16_44k.s16");
    EXPECT_EQ(render(stereo.get(), 4000), frames_of(source, 2, 0, 4000));
    Stream surround = open_stream("surround.genh");
    ASSERT_TRUE(surround);
    EXPECT_EQ(surround->channels, 6);
    EXPECT_EQ(render(surround.get(), 2000), frames_of(source_values("surround16_44k.s16"), 6, 0, 2000));
}

// Loop end before the end of the data: play to the loop end once; render
// goes on from the loop start.
TEST(StreamAdapter, LoopPointsFromTheHeader)
{
    struct Case {
        const char* name;
        int start, end;
    } cases[] = {{"looped.brstm", 2000, 8000}, {"looped.genh", 1000, 6000}, {"looped.adx", 4096, 16384}};
    for (const Case& c : cases) {
        Stream s = open_stream(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_TRUE(s->loop_flag) << c.name;
        EXPECT_EQ(s->loop_start_sample, c.start) << c.name;
        EXPECT_EQ(s->loop_end_sample, c.end) << c.name;
        EXPECT_EQ(get_vgmstream_play_samples(1.0, 0.0, 0.0, s.get()), c.end) << c.name;
        EXPECT_EQ(get_vgmstream_play_samples(2.0, 0.0, 0.0, s.get()), 2 * c.end - c.start) << c.name;
        std::vector<int16_t> played = render(s.get(), c.end + 500);
        std::vector<int16_t> again = frames_of(played, s->channels, c.end, 500);
        EXPECT_EQ(again, frames_of(played, s->channels, c.start, 500)) << c.name;
    }
    // The BRSTM holds the source in 16-bit PCM.
    Stream brstm = open_stream("looped.brstm");
    EXPECT_EQ(brstm->num_samples, 8000);
    EXPECT_EQ(render(brstm.get(), 8000), frames_of(source_values("stereo16_44k.s16"), 2, 0, 8000));
}

TEST(StreamAdapter, DescriptionHasTheLinesThePluginReads)
{
    Stream s = open_stream("plain.adx");
    ASSERT_TRUE(s);
    char text[512];
    describe_vgmstream(s.get(), text, sizeof text);
    std::string description(text);
    EXPECT_NE(description.find("\nencoding: "), std::string::npos) << description;
    EXPECT_NE(description.find("\nlayout: stereo\n"), std::string::npos) << description;
    EXPECT_NE(description.find("\nmetadata from: CRI ADX"), std::string::npos) << description;
    EXPECT_EQ(description.back(), 'X');
    char tiny[8];
    describe_vgmstream(s.get(), tiny, sizeof tiny);
    EXPECT_EQ(strlen(tiny), 7u);
}

TEST(StreamAdapter, FilesItDoesNotOpen)
{
    codec_test::write_bytes("text.adx", std::vector<uint8_t>(4000, 'x'));
    std::vector<uint8_t> genh = codec_test::read_bytes(stream_fixture("stereo.genh"));
    genh[0x0C] = genh[0x0D] = genh[0x0E] = genh[0x0F] = 0;  // rate 0
    codec_test::write_bytes("rate0.genh", genh);
    for (const char* name : {"text.adx", "rate0.genh", "missing.adx"})
        EXPECT_EQ(init_vgmstream(name), nullptr) << name;
}

}  // namespace
