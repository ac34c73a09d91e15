#include "plugins/vgmstreamplugin/vgmstreamplugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/player_playback.h"
#include "tests/plugins/vgmstreamplugin/stream_test_support.h"

namespace {

using stream_test::source_values;
using stream_test::stream_fixture;

Plugin* vgm()
{
    static Plugin* plugin = vgmstreamplugin::get_plugin();
    return plugin;
}

class VgmSong : public ::testing::Test {
  protected:
    void TearDown() override { vgm()->close_song(); }
};

TEST_F(VgmSong, RecordAndNames)
{
    EXPECT_STREQ(vgm()->name, "vgmstream r6xx");
    EXPECT_EQ(vgm()->init_data, nullptr);
    EXPECT_EQ(vgm()->set_position, nullptr);
    EXPECT_EQ(vgm()->clockfreq, 384);
    EXPECT_TRUE(vgm()->can_handle("dir/song.brstm"));
    EXPECT_TRUE(vgm()->can_handle("song.adx"));
    EXPECT_FALSE(vgm()->can_handle("song.BRSTM"));
    EXPECT_FALSE(vgm()->can_handle("song.brstm.txt"));
    EXPECT_FALSE(vgm()->can_handle("adx"));  // no '.': the empty extension
}

// 8192-byte requests are 2048 stereo frames; the request that reaches the
// play length is played up to it.
TEST_F(VgmSong, PlaysUpToThePlayLength)
{
    ASSERT_EQ(vgm()->init_file(stream_fixture("looped.genh").c_str()), 0);
    EXPECT_EQ(vgm()->frequency, 22050);
    EXPECT_EQ(vgm()->channels, 2);
    EXPECT_EQ(vgm()->subtunes, 1);
    EXPECT_EQ(vgm()->length, 6000 * 1000 / 22050);
    // 6000 frames to play: two whole requests, then the last 1904 frames.
    std::vector<uint8_t> buf(8192);
    std::vector<int16_t> played;
    std::vector<int> counts;
    for (int got; (got = vgm()->fill_buffer(buf.data(), 8192)) > 0;) {
        counts.push_back(got);
        std::vector<int16_t> values = codec_test::to_int16(std::vector<uint8_t>(buf.begin(), buf.begin() + got));
        played.insert(played.end(), values.begin(), values.end());
    }
    EXPECT_EQ(counts, (std::vector<int>{8192, 8192, 1904 * 4}));
    std::vector<int16_t> source = source_values("stereo16_44k.s16");
    ASSERT_EQ(played.size(), 6000u * 2);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), source.begin()));
    EXPECT_EQ(vgm()->fill_buffer(buf.data(), 8192), 0);
}

TEST_F(VgmSong, StreamShorterThanOneRequestPlaysInTheFirst)
{
    ASSERT_EQ(vgm()->init_file(stream_fixture("stereo.genh").c_str()), 0);
    std::vector<uint8_t> buf(32768);
    EXPECT_EQ(vgm()->fill_buffer(buf.data(), 32768), 4000 * 4);  // 8192 frames asked for
    EXPECT_EQ(vgm()->fill_buffer(buf.data(), 32768), 0);
}

TEST_F(VgmSong, SixChannelsAreFoldedToTwo)
{
    ASSERT_EQ(vgm()->init_file(stream_fixture("surround.genh").c_str()), 0);
    EXPECT_EQ(vgm()->channels, 2);
    std::vector<uint8_t> buf(8192);
    ASSERT_EQ(vgm()->fill_buffer(buf.data(), 4096), 4096);  // 1024 frames
    std::vector<int16_t> played = codec_test::to_int16(std::vector<uint8_t>(buf.begin(), buf.begin() + 4096));
    std::vector<int16_t> source = source_values("surround16_44k.s16");
    for (int f = 0; f < 1024; ++f) {
        const int16_t* in = &source[static_cast<size_t>(f) * 6];
        ASSERT_EQ(played[2 * f], (in[0] + in[2] + in[4]) / 3) << f;
        ASSERT_EQ(played[2 * f + 1], (in[1] + in[3] + in[5]) / 3) << f;
    }
}

TEST_F(VgmSong, SongInformationFromTheDescription)
{
    ASSERT_EQ(vgm()->init_file(stream_fixture("plain.adx").c_str()), 0);
    ASSERT_EQ(vgm()->info_count, 3);
    EXPECT_EQ(vgm()->info_keys[0], "Encoding");
    EXPECT_FALSE(vgm()->info_values[0].empty());
    EXPECT_EQ(vgm()->info_keys[1], "Layout");
    EXPECT_EQ(vgm()->info_values[1], "stereo");
    EXPECT_EQ(vgm()->info_keys[2], "Metadata");
    EXPECT_EQ(vgm()->info_values[2], "CRI ADX");
    vgm()->close_song();
    EXPECT_EQ(vgm()->info_count, 0);
    EXPECT_EQ(vgm()->info_values[0], "");
    EXPECT_EQ(vgm()->length, 0);
}

TEST_F(VgmSong, UnplayableFilesFailTheStart)
{
    std::vector<uint8_t> genh = codec_test::read_bytes(stream_fixture("stereo.genh"));
    genh[0x0C] = genh[0x0D] = genh[0x0E] = genh[0x0F] = 0;
    codec_test::write_bytes("rate0.genh", genh);
    std::vector<uint8_t> buf(8192);
    for (const char* name : {"rate0.genh", "missing.adx"}) {
        EXPECT_EQ(vgm()->init_file(name), -1) << name;
        EXPECT_EQ(vgm()->subtunes, 1);
        EXPECT_EQ(vgm()->fill_buffer(buf.data(), 8192), 0);
        vgm()->close_song();
        vgm()->close_song();
    }
}

// plain.adx is 0.5 s; short.adx 0.1 s, less than the engine's first request
// (four chunks, 186 ms at 44.1 kHz stereo).
TEST(VgmPlayer, AdxPlaysThroughTheEngineToItsLastSample)
{
    if (!stream_test::have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is needed";
    for (const char* name : {"plain.adx", "short.adx"}) {
        SCOPED_TRACE(name);
        const std::string path = stream_fixture(name);
        player_playback::Playback playback = player_playback::play(vgmstreamplugin::get_plugin, path, 44100, 2);
        ASSERT_TRUE(playback.started);
        EXPECT_EQ(playback.status.plugin_name, "vgmstream r6xx");
        std::vector<int16_t> reference = stream_test::ffmpeg_decode(path);
        ASSERT_EQ(reference.size(), static_cast<size_t>(stream_test::ffprobe_frames(path)) * 2);
        ASSERT_GE(playback.values.size(), reference.size());
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), playback.values.begin()));
        EXPECT_TRUE(codec_test::all_zero(std::vector<uint8_t>(
            reinterpret_cast<const uint8_t*>(playback.values.data() + reference.size()),
            reinterpret_cast<const uint8_t*>(playback.values.data() + playback.values.size()))));
    }
}

}  // namespace
