#include "plugins/wavpackplugin/wavpackplugin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/player_playback.h"

namespace {

using codec_test::fixture;
using codec_test::pcm_source;

Plugin* wavpack()
{
    static Plugin* plugin = wavpackplugin::get_plugin();
    return plugin;
}

std::string wv_fixture(const std::string& name)
{
    return fixture("plugins/wavpackplugin/fixtures/" + name);
}

using codec_test::ExactCase;

class WavpackExact : public ::testing::TestWithParam<ExactCase> {
protected:
    void TearDown() override { wavpack()->close_song(); }
};

TEST_P(WavpackExact, PlaysTheSourceScaledTo16Bits)
{
    ASSERT_EQ(wavpack()->init_file(wv_fixture(GetParam().file).c_str()), 0);
    EXPECT_EQ(wavpack()->clockfreq, 336);
    codec_test::expect_plays_source(wavpack(), GetParam());
}

// The 32-bit integer and float files hold the 16-bit stereo source moved
// to their range, so they play it back exactly.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, WavpackExact,
    ::testing::Values(ExactCase{"stereo16.wv", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"mono16.wv", "mono16_22k.s16", 2, 1, 22050, 1},
                      ExactCase{"mono8.wv", "mono8_22k.s8", 1, 1, 22050, 1},
                      ExactCase{"stereo24.wv", "stereo24_44k.s24", 3, 2, 44100, 2},
                      ExactCase{"stereo32.wv", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"stereofloat.wv", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"surround16.wv", "surround16_44k.s16", 2, 6, 44100, 2}),
    codec_test::case_name);

TEST(WavpackSong, ShowsFileAndFormatAndCannotSeek)
{
    EXPECT_EQ(wavpack()->set_position, nullptr);
    EXPECT_EQ(wavpack()->init_data, nullptr);
    ASSERT_EQ(wavpack()->init_file(wv_fixture("stereo16.wv").c_str()), 0);
    ASSERT_EQ(wavpack()->info_count, 2);
    EXPECT_EQ(wavpack()->info_keys[0], "File");
    EXPECT_EQ(wavpack()->info_values[0], "stereo16.wv");
    EXPECT_EQ(wavpack()->info_keys[1], "Format");
    EXPECT_EQ(wavpack()->info_values[1], "Wavpack");
    wavpack()->close_song();
    EXPECT_EQ(wavpack()->info_count, 0);
    EXPECT_EQ(wavpack()->length, 0);
}

TEST(WavpackSong, EndsWithAShortFillThenZero)
{
    ASSERT_EQ(wavpack()->init_file(wv_fixture("mono16.wv").c_str()), 0);
    std::vector<uint8_t> buf(8192);
    int total = 0, got = 0, calls = 0;
    while ((got = wavpack()->fill_buffer(buf.data(), 8192)) == 8192)
        total += got, ++calls;
    EXPECT_EQ(total + got, 22050);  // 11025 mono values
    EXPECT_EQ(wavpack()->fill_buffer(buf.data(), 8192), 0);
    wavpack()->close_song();
}

// When the audio device cannot take the file's format the player writes the
// device's channel count into the record; the decoder's own count still
// sizes every unpack.
TEST(WavpackSong, ChannelCountWrittenByThePlayerKeepsTheDecodersLayout)
{
    ASSERT_EQ(wavpack()->init_file(wv_fixture("mono16.wv").c_str()), 0);
    wavpack()->channels = 2;
    std::vector<int16_t> played = codec_test::play_all(wavpack());
    wavpack()->close_song();
    std::vector<int32_t> source = codec_test::read_pcm(pcm_source("mono16_22k.s16"), 2);
    ASSERT_EQ(played.size(), source.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), source.begin()));
}

}  // namespace

namespace {

TEST(WavpackDamaged, HugeSampleCountGivesTheLongestLength)
{
    // 2^39 samples announced at 22050 Hz: about 790 years.
    ASSERT_EQ(wavpack()->init_file(wv_fixture("bad/huge_length.wv").c_str()), 0);
    EXPECT_EQ(wavpack()->length, INT_MAX);
    wavpack()->close_song();
}

TEST(WavpackDamaged, DamagedFilesPlaySafely)
{
    codec_test::run_damaged_inputs(wavpack(), wv_fixture("bad"));
}

// Songs of lengths in broken milliseconds play through the engine to the
// last sample wvunpack gives, bit for bit.
TEST(WavpackPlayer, SongsPlayToTheLastSampleWvunpackGives)
{
    for (const player_playback::TailCase& c : player_playback::kTailCases) {
        SCOPED_TRACE(c.name);
        const player_playback::TailSong song = player_playback::play_tail_song(
            wavpackplugin::get_plugin, c,
            "wavpack -q -y BASE.wav -o BASE.wv && wvunpack -q -y --raw BASE.wv -o BASE.raw", ".wv");
        if (!song.made)
            GTEST_SKIP() << "sox, wavpack and wvunpack are needed";
        const std::vector<int16_t>& played = song.playback.values;
        ASSERT_TRUE(song.playback.started);
        ASSERT_EQ(song.reference.size(), static_cast<size_t>(c.frames * c.channels));
        ASSERT_GE(played.size(), song.reference.size());
        EXPECT_TRUE(std::equal(song.reference.begin(), song.reference.end(), played.begin()));
        EXPECT_TRUE(player_playback::silent_from(played, song.reference.size()));
    }
}

}  // namespace
