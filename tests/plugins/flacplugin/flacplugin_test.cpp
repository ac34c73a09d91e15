#include "plugins/flacplugin/flacplugin.h"

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"

namespace {

using codec_test::fixture;
using codec_test::pcm_source;

Plugin* flac()
{
    static Plugin* plugin = flacplugin::get_plugin();
    return plugin;
}

std::string flac_fixture(const std::string& name)
{
    return fixture("plugins/flacplugin/fixtures/" + name);
}

using codec_test::ExactCase;

class FlacExact : public ::testing::TestWithParam<ExactCase> {
protected:
    void TearDown() override { flac()->close_song(); }
};

TEST_P(FlacExact, PlaysTheSourceScaledTo16Bits)
{
    ASSERT_EQ(flac()->init_file(flac_fixture(GetParam().file).c_str()), 0);
    EXPECT_EQ(flac()->clockfreq, 420);
    codec_test::expect_plays_source(flac(), GetParam());
}

// The 32-bit file holds the 16-bit stereo source moved to its range, so it
// plays it back exactly.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FlacExact,
    ::testing::Values(ExactCase{"stereo16.flac", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"mono16.flac", "mono16_22k.s16", 2, 1, 22050, 1},
                      ExactCase{"mono8.flac", "mono8_22k.s8", 1, 1, 22050, 1},
                      ExactCase{"stereo24.flac", "stereo24_44k.s24", 3, 2, 44100, 2},
                      ExactCase{"stereo32.flac", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"surround16.flac", "surround16_44k.s16", 2, 6, 44100, 2}),
    codec_test::case_name);

struct InfoCase {
    const char* file;
    std::vector<std::pair<std::string, std::string>> pairs;
};

TEST(FlacInfo, CommentsBecomeSongInformation)
{
    const InfoCase cases[] = {
        {"stereo16.flac",
         {{"Title", "3 - Song (Live)"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Performer", "Solo"},
          {"Format", "FLAC"}}},
        {"mono16.flac", {{"Title", "Song"}, {"Track", "3"}, {"Format", "FLAC"}}},
        {"mono8.flac", {{"File", "mono8.flac"}, {"Format", "FLAC"}}},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(flac()->init_file(flac_fixture(c.file).c_str()), 0);
        ASSERT_EQ(flac()->info_count, static_cast<int>(c.pairs.size()));
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(flac()->info_keys[i], c.pairs[i].first);
            EXPECT_EQ(flac()->info_values[i], c.pairs[i].second);
        }
        flac()->close_song();
        EXPECT_EQ(flac()->info_count, 0);
        EXPECT_EQ(flac()->length, 0);
    }
}

// Byte offsets where the metadata ends and where the first frame ends.
struct FrameBounds {
    size_t metadata_end = 0, first_frame_end = 0;
};

FrameBounds frame_bounds(const std::string& path)
{
    FrameBounds bounds;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const*, void*) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    FLAC__stream_decoder_init_file(decoder, path.c_str(), write, nullptr, error, nullptr);
    FLAC__uint64 position = 0;
    FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    FLAC__stream_decoder_get_decode_position(decoder, &position);
    bounds.metadata_end = position;
    FLAC__stream_decoder_process_single(decoder);
    FLAC__stream_decoder_get_decode_position(decoder, &position);
    bounds.first_frame_end = position;
    FLAC__stream_decoder_delete(decoder);
    return bounds;
}

TEST(FlacFrames, MonoFrameInsideStereoStreamPlaysOnBothSides)
{
    // The stereo fixture with its first frame replaced by a mono frame of
    // the same 4096 samples of the left channel.
    std::vector<uint8_t> stereo = codec_test::read_bytes(flac_fixture("stereo16.flac"));
    std::vector<uint8_t> mono = codec_test::read_bytes(flac_fixture("monoblock.flac"));
    FrameBounds s = frame_bounds(flac_fixture("stereo16.flac"));
    FrameBounds m = frame_bounds(flac_fixture("monoblock.flac"));
    ASSERT_GT(s.first_frame_end, s.metadata_end);
    ASSERT_GT(m.first_frame_end, m.metadata_end);
    std::vector<uint8_t> spliced(stereo.begin(), stereo.begin() + s.metadata_end);
    spliced.insert(spliced.end(), mono.begin() + m.metadata_end, mono.begin() + m.first_frame_end);
    spliced.insert(spliced.end(), stereo.begin() + s.first_frame_end, stereo.end());
    std::string path = std::string(VELMORA_BUILD_DIR) + "/flac_mono_frame_" + std::to_string(getpid()) + ".flac";
    codec_test::write_bytes(path, spliced);

    ASSERT_EQ(flac()->init_file(path.c_str()), 0);
    std::vector<int16_t> played = codec_test::play_all(flac());
    flac()->close_song();
    std::remove(path.c_str());

    std::vector<int32_t> source = codec_test::read_pcm(pcm_source("stereo16_44k.s16"), 2);
    ASSERT_EQ(played.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        size_t frame = i / 2;
        int32_t expected = frame < 4096 ? source[frame * 2] : source[i];
        ASSERT_EQ(played[i], expected) << "value " << i;
    }
}

class FlacSeek : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(flac()->init_file(flac_fixture("stereo16.flac").c_str()), 0);
        source = codec_test::read_pcm(pcm_source("stereo16_44k.s16"), 2);
    }
    void TearDown() override { flac()->close_song(); }

    std::vector<int16_t> next(int bytes)
    {
        std::vector<uint8_t> buf(bytes);
        buf.resize(static_cast<size_t>(flac()->fill_buffer(buf.data(), bytes)));
        return codec_test::to_int16(buf);
    }
    void expect_source_at(size_t frame, const std::vector<int16_t>& played)
    {
        ASSERT_LE(frame * 2 + played.size(), source.size());
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], source[frame * 2 + i]) << "value " << i;
    }

    std::vector<int32_t> source;
};

TEST_F(FlacSeek, ForwardLandsOnTheExactSample)
{
    next(8192);  // 2048 frames
    EXPECT_EQ(flac()->set_position(100, 0), 100);
    expect_source_at(2048 + 4410, next(8192));
}

TEST_F(FlacSeek, RewindPastTheStartStopsAtTheStart)
{
    next(32768);  // 8192 frames, 185 ms
    EXPECT_EQ(flac()->set_position(-10000, 0), -185);
    expect_source_at(0, next(16384));
}

TEST_F(FlacSeek, ForwardPastTheEndStopsAtTheEndAndEndsTheSong)
{
    next(8192);  // 2048 of 22050 frames
    EXPECT_EQ(flac()->set_position(60000, 0), (22050 - 2048) * 1000 / 44100);
    EXPECT_EQ(flac()->fill_buffer(std::vector<uint8_t>(8192).data(), 8192), 0);
}

TEST_F(FlacSeek, ZeroMillisecondsMovesNothing)
{
    next(8192);
    EXPECT_EQ(flac()->set_position(0, 0), 0);
    expect_source_at(2048, next(8192));
}

// The player rewrites the record's format when the device refuses the
// song's; the plug-in goes on delivering the stream as it announced it.
TEST(FlacFormat, MonoFileOnAStereoDevicePlaysItsOwnSamples)
{
    ASSERT_EQ(flac()->init_file(flac_fixture("mono16.flac").c_str()), 0);
    ASSERT_EQ(flac()->channels, 1);
    flac()->channels = 2;
    flac()->frequency = 44100;
    std::vector<int16_t> head(2048);
    ASSERT_EQ(flac()->fill_buffer(reinterpret_cast<uint8_t*>(head.data()), 4096), 4096);
    EXPECT_EQ(flac()->set_position(100, 0), 100);  // 2205 samples at the file's 22050 Hz
    std::vector<int16_t> rest = codec_test::play_all(flac());
    flac()->close_song();

    std::vector<int32_t> source = codec_test::read_pcm(pcm_source("mono16_22k.s16"), 2);
    ASSERT_EQ(rest.size(), source.size() - 2048 - 2205);
    for (size_t i = 0; i < head.size(); ++i)
        ASSERT_EQ(head[i], source[i]) << "value " << i;
    for (size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], source[2048 + 2205 + i]) << "value " << i;
}

TEST(FlacFormat, HugeSampleCountGivesTheLongestLength)
{
    // 2^36 - 1 samples announced at 8000 Hz: about 99 days.
    ASSERT_EQ(flac()->init_file(flac_fixture("bad/huge_length.flac").c_str()), 0);
    EXPECT_EQ(flac()->length, INT_MAX);
    flac()->close_song();
}

TEST(FlacFormat, DamagedFilesPlaySafely)
{
    codec_test::run_damaged_inputs(flac(), flac_fixture("bad"));
}

TEST(FlacFrames, FrameLargerThanAnnouncedEndsTheSong)
{
    // STREAMINFO follows "fLaC" and its 4-byte block header: minimum and
    // maximum block size, 16 bits each, big-endian. Announce 1024 for
    // frames of 4096.
    std::vector<uint8_t> bytes = codec_test::read_bytes(flac_fixture("stereo16.flac"));
    ASSERT_GT(bytes.size(), 12u);
    bytes[8] = bytes[10] = 0x04;
    bytes[9] = bytes[11] = 0x00;
    std::string path = std::string(VELMORA_BUILD_DIR) + "/flac_small_blocks_" + std::to_string(getpid()) + ".flac";
    codec_test::write_bytes(path, bytes);
    ASSERT_EQ(flac()->init_file(path.c_str()), 0);
    std::remove(path.c_str());
    std::vector<uint8_t> buf(32768);
    EXPECT_EQ(flac()->fill_buffer(buf.data(), 32768), 0);
    EXPECT_EQ(flac()->fill_buffer(buf.data(), 32768), 0);
    flac()->close_song();
}

// The stereo fixture's first frame (4096 samples), then a frame of 4608 that
// the stream's announced maximum does not allow: the call that meets it still
// hands out the first frame.
TEST(FlacFrames, FailedDecodeStepKeepsWhatTheCallCopied)
{
    if (!codec_test::run_command("command -v flac > /dev/null"))
        GTEST_SKIP() << "the flac tool is needed";
    const std::string own = std::string(VELMORA_BUILD_DIR) + "/flac_grows_" + std::to_string(getpid());
    ASSERT_TRUE(codec_test::run_command(
        "flac -s -f -b 4608 --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
        "--sample-rate=44100 -o " + own + "_big.flac " + pcm_source("stereo16_44k.s16")));
    std::vector<uint8_t> stereo = codec_test::read_bytes(flac_fixture("stereo16.flac"));
    std::vector<uint8_t> big = codec_test::read_bytes(own + "_big.flac");
    FrameBounds s = frame_bounds(flac_fixture("stereo16.flac"));
    FrameBounds b = frame_bounds(own + "_big.flac");
    std::vector<uint8_t> spliced(stereo.begin(), stereo.begin() + s.first_frame_end);
    spliced.insert(spliced.end(), big.begin() + b.metadata_end, big.begin() + b.first_frame_end);
    codec_test::write_bytes(own + ".flac", spliced);

    ASSERT_EQ(flac()->init_file((own + ".flac").c_str()), 0);
    std::vector<uint8_t> buf(32768);
    ASSERT_EQ(flac()->fill_buffer(buf.data(), 32768), 4096 * 4);
    std::vector<int32_t> source = codec_test::read_pcm(pcm_source("stereo16_44k.s16"), 2);
    std::vector<int16_t> played = codec_test::to_int16(buf);
    for (size_t i = 0; i < 4096 * 2; ++i)
        ASSERT_EQ(played[i], source[i]) << "value " << i;
    EXPECT_EQ(flac()->fill_buffer(buf.data(), 32768), 0);
    flac()->close_song();
    std::remove((own + ".flac").c_str());
    std::remove((own + "_big.flac").c_str());
}

}  // namespace
