#include "plugins/vorbisplugin/vorbisplugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/player_playback.h"
#include "plugins/vorbisplugin/ogg_pages.h"

namespace {

using codec_test::fixture;

// Tremor decodes in fixed point, oggdec in floating point.
constexpr int kTolerance = 2;

Plugin* vorbis()
{
    static Plugin* plugin = vorbisplugin::get_plugin();
    return plugin;
}

std::string ogg_fixture(const std::string& name)
{
    return fixture("plugins/vorbisplugin/fixtures/" + name);
}

// oggdec's raw 16-bit output of a fixture.
std::vector<int32_t> reference(const std::string& name)
{
    // CTest runs cases side by side: one output file per process.
    std::string out = std::string(VELMORA_BUILD_DIR) + "/vorbis_reference_" + name + "_" +
                      std::to_string(getpid()) + ".raw";
    std::string command = "oggdec -Q -R -b 16 -e 0 -s 1 -o '" + out + "' '" + ogg_fixture(name) + "'";
    EXPECT_TRUE(codec_test::run_command(command)) << command;
    std::vector<int32_t> values = codec_test::read_pcm(out, 2);
    std::remove(out.c_str());
    return values;
}

void expect_near(const std::vector<int16_t>& played, const std::vector<int32_t>& expected,
                 size_t offset = 0)
{
    ASSERT_LE(offset + played.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < played.size(); ++i)
        worst = std::max(worst, std::abs(played[i] - expected[offset + i]));
    EXPECT_LE(worst, kTolerance);
}

struct DecodeCase {
    const char* file;
    int rate;
    int stream_channels;
    int left, right;  // channels of the stream that are played
};

class VorbisDecode : public ::testing::TestWithParam<DecodeCase> {
protected:
    void TearDown() override { vorbis()->close_song(); }
};

TEST_P(VorbisDecode, MatchesTheReferenceDecoder)
{
    const DecodeCase& c = GetParam();
    ASSERT_EQ(vorbis()->init_file(ogg_fixture(c.file).c_str()), 0);
    EXPECT_EQ(vorbis()->frequency, c.rate);
    EXPECT_EQ(vorbis()->channels, c.stream_channels > 2 ? 2 : c.stream_channels);
    EXPECT_EQ(vorbis()->subtunes, 1);
    EXPECT_EQ(vorbis()->subtune, 0);
    EXPECT_EQ(vorbis()->clockfreq, 336);

    std::vector<int32_t> expected = reference(c.file);
    if (c.stream_channels > 2)
        expected = codec_test::pick_pair(expected, c.stream_channels, c.left, c.right);
    int frames = static_cast<int>(expected.size()) / vorbis()->channels;
    EXPECT_EQ(vorbis()->length, static_cast<int>(frames * 1000.0 / c.rate));

    std::vector<int16_t> played = codec_test::play_all(vorbis());
    ASSERT_EQ(played.size(), expected.size());
    expect_near(played, expected);
    EXPECT_EQ(vorbis()->length, 0);
}

// Front left and front right of 5.1 are the first and third channel.
INSTANTIATE_TEST_SUITE_P(Fixtures, VorbisDecode,
                         ::testing::Values(DecodeCase{"stereo_tags.ogg", 44100, 2, 0, 1},
                                           DecodeCase{"mono.ogg", 22050, 1, 0, 0},
                                           DecodeCase{"surround.ogg", 44100, 6, 0, 2}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(VorbisInfo, CommentsOfTheFileBecomeSongInformation)
{
    const std::pair<const char*, Pairs> cases[] = {
        {"stereo_tags.ogg",
         {{"Title", "3 - Song (Live)"}, {"Album", "Disc"}, {"Artist", "Band "}, {"Performer", "Solo"},
          {"Format", "OGG"}}},
        {"mono.ogg", {{"Title", "Song"}, {"Track", "3"}, {"Format", "OGG"}}},
        {"mono8.ogg", {{"File", "mono8.ogg"}, {"Description", "Text"}, {"Date", "2001"}, {"Format", "OGG"}}},
        {"surround.ogg", {{"File", "surround.ogg"}, {"Format", "OGG"}}},
    };
    for (const auto& [file, pairs] : cases) {
        SCOPED_TRACE(file);
        ASSERT_EQ(vorbis()->init_file(ogg_fixture(file).c_str()), 0);
        Pairs got;
        for (int i = 0; i < vorbis()->info_count; ++i)
            got.emplace_back(vorbis()->info_keys[i], vorbis()->info_values[i]);
        EXPECT_EQ(got, pairs);
        vorbis()->close_song();
        EXPECT_EQ(vorbis()->info_count, 0);
    }
}

class VorbisSeek : public ::testing::Test {
protected:
    void SetUp() override
    {
        expected = reference("stereo_tags.ogg");
        ASSERT_EQ(vorbis()->init_file(ogg_fixture("stereo_tags.ogg").c_str()), 0);
    }
    void TearDown() override { vorbis()->close_song(); }

    std::vector<int16_t> next(int bytes)
    {
        std::vector<uint8_t> buf(bytes);
        buf.resize(static_cast<size_t>(vorbis()->fill_buffer(buf.data(), bytes)));
        return codec_test::to_int16(buf);
    }

    std::vector<int32_t> expected;
};

TEST_F(VorbisSeek, ForwardMovesByTheTimeAsked)
{
    next(8820 * 4);  // 200 ms
    EXPECT_EQ(vorbis()->set_position(100, 0), 100);
    expect_near(next(8192), expected, 13230 * 2);
}

TEST_F(VorbisSeek, RewindPastTheStartStopsAtTheStart)
{
    next(8820 * 4);
    EXPECT_EQ(vorbis()->set_position(-10000, 0), -200);
    expect_near(next(8192), expected, 0);
}

TEST_F(VorbisSeek, PastTheEndMovesNothing)
{
    next(8192);
    EXPECT_EQ(vorbis()->set_position(60000, 0), 0);
    EXPECT_EQ(vorbis()->set_position(0, 0), 0);
    EXPECT_GT(vorbis()->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
}

// Values of the whole file as the plug-in plays it, and its channel count.
std::pair<std::vector<int16_t>, int> play_file(const std::string& path)
{
    EXPECT_EQ(vorbis()->init_file(path.c_str()), 0);
    const int channels = vorbis()->channels;
    std::vector<int16_t> values = codec_test::play_all(vorbis());
    vorbis()->close_song();
    return {values, channels};
}

// Frames of `from` channels as `to` channels: both sides of one, or the floor
// of the mean of two.
std::vector<int16_t> as_channels(const std::vector<int16_t>& values, int from, int to)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i + from <= values.size(); i += from) {
        if (from == to) {
            out.insert(out.end(), values.begin() + i, values.begin() + i + from);
        } else if (to == 2) {
            out.push_back(values[i]);
            out.push_back(values[i]);
        } else {
            out.push_back(static_cast<int16_t>((values[i] + values[i + 1]) >> 1));
        }
    }
    return out;
}

// Each link of a chained stream plays as it does alone, in the first link's
// channel count.
TEST(VorbisChain, LinksOfAnotherChannelCountAreFoldedToTheOutput)
{
    struct ChainCase {
        const char* chain;
        const char* first_link;  // a fixture of its own; the rest of the chain is the second
        int channels;
    };
    const ChainCase cases[] = {
        {"chained_stereo_mono.ogg", "stereo_tags.ogg", 2},
        {"chained_mono_stereo.ogg", nullptr, 1},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.chain);
        std::vector<uint8_t> chain = codec_test::read_bytes(ogg_fixture(c.chain));
        // The other order holds the same two links.
        std::vector<uint8_t> stereo = codec_test::read_bytes(ogg_fixture("stereo_tags.ogg"));
        ASSERT_GT(chain.size(), stereo.size());
        const size_t split = c.first_link ? stereo.size() : chain.size() - stereo.size();
        const std::string base = std::string(VELMORA_BUILD_DIR) + "/vorbis_link_" + std::to_string(getpid());
        codec_test::write_bytes(base + "_1.ogg", std::vector<uint8_t>(chain.begin(), chain.begin() + split));
        codec_test::write_bytes(base + "_2.ogg", std::vector<uint8_t>(chain.begin() + split, chain.end()));
        auto [first, first_channels] = play_file(base + "_1.ogg");
        auto [second, second_channels] = play_file(base + "_2.ogg");
        std::remove((base + "_1.ogg").c_str());
        std::remove((base + "_2.ogg").c_str());
        ASSERT_NE(first_channels, second_channels);

        std::vector<int16_t> expected = as_channels(first, first_channels, c.channels);
        std::vector<int16_t> folded = as_channels(second, second_channels, c.channels);
        expected.insert(expected.end(), folded.begin(), folded.end());

        ASSERT_EQ(vorbis()->init_file(ogg_fixture(c.chain).c_str()), 0);
        EXPECT_EQ(vorbis()->channels, c.channels);
        std::vector<int16_t> played = codec_test::play_all(vorbis());
        vorbis()->close_song();
        EXPECT_EQ(played, expected);
    }
}

TEST(VorbisFormat, HugeGranulePositionGivesTheLongestLength)
{
    ASSERT_EQ(vorbis()->init_file(ogg_fixture("bad/huge_length.ogg").c_str()), 0);
    EXPECT_EQ(vorbis()->length, INT_MAX);
    vorbis()->close_song();
}

TEST(VorbisFormat, DamagedFilesPlaySafely)
{
    codec_test::run_damaged_inputs(vorbis(), ogg_fixture("bad"));
}

}  // namespace

namespace {

// The tagged fixture with `junk_pages` pages between its headers and its
// audio, each after a gap in the page numbers and holding one packet that
// is no audio: every read of them fails.
std::string stream_with_failing_pages(int junk_pages)
{
    std::vector<ogg_pages::Page> pages =
        ogg_pages::split(codec_test::read_bytes(ogg_fixture("stereo_tags.ogg")));
    std::vector<uint8_t> out;
    uint32_t sequence = 0;
    size_t first_audio = 0;
    while (first_audio < pages.size() && pages[first_audio].granule == 0) {
        ogg_pages::append(out, pages[first_audio]);
        sequence = pages[first_audio].sequence;
        ++first_audio;
    }
    for (int i = 0; i < junk_pages; ++i) {
        ogg_pages::Page junk;
        junk.serial = pages[0].serial;
        junk.sequence = sequence += 2;
        junk.segments = {1};
        junk.body = {0x01};
        ogg_pages::append(out, junk);
    }
    for (size_t i = first_audio; i < pages.size(); ++i) {
        pages[i].sequence = ++sequence;
        ogg_pages::append(out, pages[i]);
    }
    std::string path = std::string(VELMORA_BUILD_DIR) + "/vorbis_failing_" + std::to_string(junk_pages) +
                       "_" + std::to_string(getpid()) + ".ogg";
    codec_test::write_bytes(path, out);
    return path;
}

TEST(VorbisErrors, AFewFailedReadsAreSkipped)
{
    std::string path = stream_with_failing_pages(3);
    ASSERT_EQ(vorbis()->init_file(path.c_str()), 0);
    std::remove(path.c_str());
    std::vector<int16_t> played = codec_test::play_all(vorbis());
    vorbis()->close_song();
    EXPECT_EQ(played.size(), reference("stereo_tags.ogg").size());
}

TEST(VorbisErrors, AStreamThatKeepsFailingEnds)
{
    std::string path = stream_with_failing_pages(200);
    ASSERT_EQ(vorbis()->init_file(path.c_str()), 0);
    std::remove(path.c_str());
    std::vector<uint8_t> buf(32768);
    EXPECT_EQ(vorbis()->fill_buffer(buf.data(), 32768), 0);
    EXPECT_EQ(vorbis()->fill_buffer(buf.data(), 32768), 0);
    vorbis()->close_song();
}

// Songs of lengths in broken milliseconds play through the engine to the
// last sample oggdec gives.
TEST(VorbisPlayer, SongsPlayToTheLastSampleOggdecGives)
{
    for (const player_playback::TailCase& c : player_playback::kTailCases) {
        SCOPED_TRACE(c.name);
        const player_playback::TailSong song = player_playback::play_tail_song(
            vorbisplugin::get_plugin, c,
            "oggenc -Q BASE.wav -o BASE.ogg && oggdec -Q -R -b 16 -e 0 -s 1 -o BASE.raw BASE.ogg",
            ".ogg");
        if (!song.made)
            GTEST_SKIP() << "sox, oggenc and oggdec are needed";
        const std::vector<int16_t>& played = song.playback.values;
        ASSERT_TRUE(song.playback.started);
        ASSERT_EQ(song.reference.size(), static_cast<size_t>(c.frames * c.channels));
        ASSERT_GE(played.size(), song.reference.size());
        expect_near(std::vector<int16_t>(played.begin(),
                                         played.begin() + static_cast<long>(song.reference.size())),
                    std::vector<int32_t>(song.reference.begin(), song.reference.end()));
        EXPECT_TRUE(player_playback::silent_from(played, song.reference.size()));
    }
}

}  // namespace
