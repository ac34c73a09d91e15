#include "wavpackplugin/wavpackplugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"

namespace {

using codec_test::fixture;
using codec_test::pcm_source;

// Every call returns the same record, so fields changed by one test stay visible until a later
// init_file or close_song resets them.
Plugin* wavpack()
{
    static Plugin* plugin = wavpackplugin::get_plugin();
    return plugin;
}

std::string wv_fixture(const std::string& name)
{
    return fixture("wavpackplugin/fixtures/" + name);
}

// Expected 16-bit value of a source sample of `bits`: the top 16 bits of a
// wider sample (rounding down), a narrower one moved up to full scale.
int16_t expected_16(int32_t value, int bits)
{
    return static_cast<int16_t>(std::floor(std::ldexp(static_cast<double>(value), 16 - bits)));
}

struct ExactCase {
    const char* file;
    const char* source;
    int source_bytes;  // per sample
    int source_channels;
    int rate;
    int channels;      // reported and played
};

// The suite's only shared step is closing the song, which happens even if an ASSERT ends the test
// early.
class WavpackExact : public ::testing::TestWithParam<ExactCase> {
protected:
    void TearDown() override { wavpack()->close_song(); }
};

TEST_P(WavpackExact, PlaysTheSourceScaledTo16Bits)
{
    const ExactCase& c = GetParam();
    ASSERT_EQ(wavpack()->init_file(wv_fixture(c.file).c_str()), 0);
    EXPECT_EQ(wavpack()->frequency, c.rate);
    EXPECT_EQ(wavpack()->channels, c.channels);
    EXPECT_EQ(wavpack()->subtunes, 1);
    EXPECT_EQ(wavpack()->subtune, 0);
    EXPECT_EQ(wavpack()->clockfreq, 336);

    std::vector<int32_t> source = codec_test::read_pcm(pcm_source(c.source), c.source_bytes);
    if (c.source_channels > 2)
        source = codec_test::pick_pair(source, c.source_channels, 0, 1);
    int frames = static_cast<int>(source.size()) / c.channels;
    EXPECT_EQ(wavpack()->length, static_cast<int>(frames * 1000.0 / c.rate));

    std::vector<int16_t> played = codec_test::play_all(wavpack());
    ASSERT_EQ(played.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(played[i], expected_16(source[i], c.source_bytes * 8)) << "value " << i;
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
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(WavpackSong, ShowsFileAndFormatAndCannotSeek)
{
    // A null function pointer is how the record says that seeking is not offered; init_data is
    // null in the same way. Both hold before any file is opened.
    EXPECT_EQ(wavpack()->set_position, nullptr);
    EXPECT_EQ(wavpack()->init_data, nullptr);
    ASSERT_EQ(wavpack()->init_file(wv_fixture("stereo16.wv").c_str()), 0);
    // Asserted first because the lines below index both pairs.
    ASSERT_EQ(wavpack()->info_count, 2);
    EXPECT_EQ(wavpack()->info_keys[0], "File");
    EXPECT_EQ(wavpack()->info_values[0], "stereo16.wv");
    EXPECT_EQ(wavpack()->info_keys[1], "Format");
    EXPECT_EQ(wavpack()->info_values[1], "Wavpack");
    wavpack()->close_song();
    // Closing clears the pairs and the length, so nothing of the old song remains in the record.
    EXPECT_EQ(wavpack()->info_count, 0);
    EXPECT_EQ(wavpack()->length, 0);
}

TEST(WavpackSong, EndsWithAShortFillThenZero)
{
    ASSERT_EQ(wavpack()->init_file(wv_fixture("mono16.wv").c_str()), 0);
    std::vector<uint8_t> buf(8192);
    int total = 0, got = 0, calls = 0;
    // Runs while the buffer comes back full and leaves the short count in got, which is why got is
    // added once more below. Two full fills make 16384 bytes and the last one brings 5666.
    while ((got = wavpack()->fill_buffer(buf.data(), 8192)) == 8192)
        total += got, ++calls;
    EXPECT_EQ(total + got, 22050);  // 11025 mono values
    // After the short fill the end has to last: another call returns 0 and does not start over.
    EXPECT_EQ(wavpack()->fill_buffer(buf.data(), 8192), 0);
    wavpack()->close_song();
}

}  // namespace
