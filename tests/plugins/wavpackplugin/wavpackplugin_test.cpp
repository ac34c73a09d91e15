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

// Songs whose length is no whole number of milliseconds, mono and stereo,
// made by sox and wavpack, play through the engine to the last sample of what
// wvunpack unpacks. The first two end a few frames past one of the engine's
// chunks (4096 values), within their last millisecond.
TEST(WavpackPlayer, SongsPlayToTheLastSampleWvunpackGives)
{
    struct Case {
        const char* name;
        int rate, channels;
        int frames;
    };
    const Case cases[] = {{"mono", 22050, 1, 7 * 4096 + 10}, {"stereo", 44100, 2, 36 * 2048 + 5},
                          {"stereo_odd", 44100, 2, 75007}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("tail_") + c.name + "_" + std::to_string(getpid());
        if (!codec_test::run_command("sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                                     " -n -b 16 " + name + ".wav synth 2 sine 440 sine 660 gain -6 trim 0 " +
                                     std::to_string(c.frames) + "s > /dev/null 2>&1 && wavpack -q -y " + name +
                                     ".wav -o " + name + ".wv > /dev/null 2>&1 && wvunpack -q -y --raw " + name +
                                     ".wv -o " + name + ".raw > /dev/null 2>&1"))
            GTEST_SKIP() << "sox, wavpack and wvunpack are needed";
        const std::vector<int16_t> reference = codec_test::to_int16(codec_test::read_bytes(name + ".raw"));
        player_playback::Playback playback =
            player_playback::play(wavpackplugin::get_plugin, name + ".wv", c.rate, c.channels);
        ASSERT_TRUE(playback.started);
        ASSERT_EQ(reference.size(), static_cast<size_t>(c.frames * c.channels));
        ASSERT_GE(playback.values.size(), reference.size());
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), playback.values.begin()));
        EXPECT_TRUE(std::all_of(playback.values.begin() + static_cast<long>(reference.size()), playback.values.end(),
                                [](int16_t v) { return v == 0; }));
        for (const char* extension : {".wav", ".wv", ".raw"})
            std::remove((name + extension).c_str());
    }
}

}  // namespace
