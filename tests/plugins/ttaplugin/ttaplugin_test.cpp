#include "plugins/ttaplugin/ttaplugin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/player_playback.h"

namespace {

using codec_test::ExactCase;
using codec_test::fixture;
using codec_test::read_bytes;
using codec_test::read_pcm;
using codec_test::run_command;

Plugin* tta()
{
    static Plugin* plugin = ttaplugin::get_plugin();
    return plugin;
}

std::string tta_fixture(const std::string& name)
{
    return fixture("plugins/ttaplugin/fixtures/" + name);
}

// The source as the plug-in should play it: 16 bits, the top bits of wider
// samples, the first two of more channels.
std::vector<int16_t> expected_values(const ExactCase& c)
{
    std::vector<int32_t> source = read_pcm(codec_test::pcm_source(c.source), c.source_bytes);
    if (c.source_channels > 2)
        source = codec_test::pick_pair(source, c.source_channels, 0, 1);
    std::vector<int16_t> values;
    for (int32_t v : source)
        values.push_back(codec_test::expected_16(v, c.source_bytes * 8));
    return values;
}

class TtaExact : public ::testing::TestWithParam<ExactCase> {
  protected:
    void TearDown() override { tta()->close_song(); }
};

TEST_P(TtaExact, PlaysTheSourceExactly)
{
    const ExactCase& c = GetParam();
    ASSERT_EQ(tta()->init_file(tta_fixture(c.file).c_str()), 0);
    EXPECT_EQ(tta()->frequency, c.rate);
    EXPECT_EQ(tta()->channels, c.channels);
    EXPECT_EQ(tta()->clockfreq, 360);
    EXPECT_EQ(tta()->subtunes, 1);
    std::vector<int16_t> expected = expected_values(c);
    EXPECT_EQ(tta()->length, static_cast<int>(expected.size() / c.channels * 1000 / c.rate));
    EXPECT_EQ(codec_test::play_all(tta()), expected);
    std::vector<uint8_t> buf(8192);
    EXPECT_EQ(tta()->fill_buffer(buf.data(), 8192), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TtaExact,
    ::testing::Values(ExactCase{"stereo16.tta", "stereo16_44k.s16", 2, 2, 44100, 2},
                      ExactCase{"stereo24.tta", "stereo24_44k.s24", 3, 2, 44100, 2},
                      ExactCase{"mono16_tagged.tta", "mono16_22k.s16", 2, 1, 22050, 1},
                      ExactCase{"surround16.tta", "surround16_44k.s16", 2, 6, 44100, 2}),
    codec_test::case_name);

TEST(TtaSong, TagTextsBecomeTheSongInformation)
{
    ASSERT_EQ(tta()->init_file(tta_fixture("mono16_tagged.tta").c_str()), 0);
    ASSERT_EQ(tta()->info_count, 5);
    const char* keys[] = {"Title", "Album", "Genre", "Comment", "Format"};
    const char* values[] = {"07Intro", "Disc", "Rock", "Text", "TTA"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tta()->info_keys[i], keys[i]);
        EXPECT_EQ(tta()->info_values[i], values[i]);
    }
    tta()->close_song();
    EXPECT_EQ(tta()->info_count, 0);
    EXPECT_EQ(tta()->info_values[0], "");
    EXPECT_EQ(tta()->length, 0);
    tta()->close_song();
}

// An ID3v2.3 tag of Latin-1 text frames.
std::vector<uint8_t> id3_tag(const std::vector<std::pair<std::string, std::string>>& frames)
{
    std::vector<uint8_t> body;
    for (const auto& [id, text] : frames) {
        uint32_t size = static_cast<uint32_t>(text.size() + 1);
        body.insert(body.end(), id.begin(), id.end());
        for (int shift : {24, 16, 8, 0})
            body.push_back(static_cast<uint8_t>(size >> shift));
        body.insert(body.end(), {0, 0, 0});
        body.insert(body.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    uint32_t size = static_cast<uint32_t>(body.size());
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

TEST(TtaSong, TrackWithoutTitleAddsNoTitle)
{
    std::vector<uint8_t> bytes = id3_tag({{"TRCK", "07"}, {"TALB", "Disc"}});
    std::vector<uint8_t> audio = read_bytes(tta_fixture("stereo16.tta"));
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    codec_test::write_bytes("track_only.tta", bytes);
    ASSERT_EQ(tta()->init_file("track_only.tta"), 0);
    ASSERT_EQ(tta()->info_count, 2);
    EXPECT_EQ(tta()->info_keys[0], "Album");
    EXPECT_EQ(tta()->info_keys[1], "Format");
    tta()->close_song();
}

TEST(TtaSong, BadFilesFailAndLeaveNothingOpen)
{
    std::vector<uint8_t> audio = read_bytes(tta_fixture("stereo16.tta"));
    codec_test::write_bytes("header_only.tta", std::vector<uint8_t>(audio.begin(), audio.begin() + 22));
    std::vector<uint8_t> wrong = audio;
    wrong[0] = 'X';
    codec_test::write_bytes("wrong_magic.tta", wrong);
    std::vector<uint8_t> buf(8192);
    for (const char* name : {"header_only.tta", "wrong_magic.tta", "missing.tta"}) {
        EXPECT_EQ(tta()->init_file(name), -1) << name;
        EXPECT_EQ(tta()->fill_buffer(buf.data(), 8192), 0) << name;
        EXPECT_EQ(tta()->set_position(1000, 0), 0) << name;
        tta()->close_song();
        tta()->close_song();
    }
}

// Two sines of `seconds` made by ffmpeg as <name>.s16 and <name>.tta in the
// test's folder. Made once for all test processes: each writes its own copy
// and the first to finish renames it into place. False without ffmpeg.
bool make_tta(const std::string& name, int rate, int channels, double seconds)
{
    if (read_bytes(name + ".tta").size() > 0)
        return true;
    const std::string own = name + "_" + std::to_string(getpid());
    const std::string sines = channels == 2 ? "sin(440*2*PI*t)*0.5|sin(660*2*PI*t)*0.4" : "sin(440*2*PI*t)*0.5";
    const std::string format = " -f s16le -ar " + std::to_string(rate) + " -ac " + std::to_string(channels);
    return run_command("ffmpeg -v error -y -f lavfi -i 'aevalsrc=" + sines + ":s=" + std::to_string(rate) +
                       ":d=" + std::to_string(seconds) + "' -c:a pcm_s16le" + format + " " + own +
                       ".s16 && ffmpeg -v error -y" + format + " -i " + own + ".s16 -c:a tta " + own +
                       ".tta && mv " + own + ".s16 " + name + ".s16 && mv " + own + ".tta " + name + ".tta");
}

// A 61.9 s file of two sines, and its PCM.
class TtaLongSong : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { made_ = make_tta("long", 44100, 2, 61.9); }
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "ffmpeg is needed to make the long file";
        ASSERT_EQ(tta()->init_file("long.tta"), 0);
    }
    void TearDown() override { tta()->close_song(); }

    // Plays `frames` stereo frames; the values.
    static std::vector<int16_t> play_frames(int frames)
    {
        std::vector<int16_t> values(static_cast<size_t>(frames) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(values.data());
        for (int done = 0; done < frames;) {
            int step = std::min(4410, frames - done);
            EXPECT_EQ(tta()->fill_buffer(out + done * 4, step * 4), step * 4);
            done += step;
        }
        return values;
    }

    static bool made_;
};
bool TtaLongSong::made_ = false;

TEST_F(TtaLongSong, LengthIsExact)
{
    EXPECT_EQ(tta()->length, 61900);
}

TEST_F(TtaLongSong, SeeksInWholeFramesOf1044Ms)
{
    std::vector<int32_t> source = read_pcm("long.s16", 2);
    play_frames(132300);  // 3 s: frame 2
    EXPECT_EQ(tta()->set_position(10000, 0), 8483);
    // The decoder continues at the start of frame 11.
    const size_t frame_start = size_t{11} * 46080 * 2;
    std::vector<int16_t> after = play_frames(10000);
    ASSERT_GT(source.size(), frame_start + after.size());
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], source[frame_start + i]) << i;
    EXPECT_EQ(tta()->set_position(0, 0), 1);
}

TEST_F(TtaLongSong, BackwardSeekStopsAtTheFirstFrame)
{
    std::vector<int32_t> source = read_pcm("long.s16", 2);
    play_frames(132300);
    EXPECT_EQ(tta()->set_position(-5000, 0), -3000);
    std::vector<int16_t> after = play_frames(1000);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], source[i]) << i;
}

TEST_F(TtaLongSong, SeekPastTheLastFrameEndsWithThePlayersCount)
{
    play_frames(44100);
    // Frame 0 + 95 is past the 60 frames; the decoder stays, the count moves.
    EXPECT_EQ(tta()->set_position(100000, 0), static_cast<int>((44100.0 * 95 * 1044 / 1000 - 44100) * 1000 / 44100));
    EXPECT_EQ(play_frames(100).size(), 200u);
}

// The engine ends a song at its length: once taken in whole seconds, every
// file ended up to a second early.
TEST(TtaPlayer, SongsOfBrokenSecondsPlayToTheirLastSample)
{
    struct Case {
        const char* name;
        int rate, channels;
        double seconds;
    };
    const Case cases[] = {{"broken_mono", 22050, 1, 1.3}, {"broken_stereo", 44100, 2, 1.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!make_tta(c.name, c.rate, c.channels, c.seconds))
            GTEST_SKIP() << "ffmpeg is needed to make the files";
        std::vector<int16_t> source = codec_test::to_int16(read_bytes(std::string(c.name) + ".s16"));
        player_playback::Playback playback =
            player_playback::play(ttaplugin::get_plugin, std::string(c.name) + ".tta", c.rate, c.channels);
        ASSERT_TRUE(playback.started);
        EXPECT_EQ(playback.status.length, static_cast<int>(source.size() / c.channels * 1000 / c.rate));
        ASSERT_GE(playback.values.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.end(), playback.values.begin()));
    }
}

// Cut in its second TTA frame: the first plays, then the song ends with a line.
TEST(TtaSong, DecodeErrorEndsTheSongWithALogLine)
{
    if (!make_tta("broken_stereo", 44100, 2, 1.7))
        GTEST_SKIP() << "ffmpeg is needed to make the file";
    std::vector<uint8_t> audio = read_bytes("broken_stereo.tta");
    audio.resize(audio.size() * 3 / 4);
    const std::string path = "cut_" + std::to_string(getpid()) + ".tta";
    codec_test::write_bytes(path, audio);
    testing::internal::CaptureStderr();
    ASSERT_EQ(tta()->init_file(path.c_str()), 0);
    std::vector<int16_t> played = codec_test::play_all(tta());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ttaplugin:fill_buffer - Couldn't decode the file, ending the song\n"), std::string::npos) << log;
    // FFmpeg's warning of the corrupt packet stays out of the log.
    EXPECT_EQ(log.find("[tta @"), std::string::npos) << log;
    EXPECT_EQ(played.size(), 46080u * 2);
    tta()->close_song();
    std::remove(path.c_str());
}

TEST(TtaPlayer, PlaysTheSourceThroughTheEngine)
{
    player_playback::Playback playback = player_playback::play(
        ttaplugin::get_plugin, tta_fixture("stereo16.tta"), 44100, 2);
    ASSERT_TRUE(playback.started);
    EXPECT_EQ(playback.status.plugin_name, "TTA");
    EXPECT_EQ(playback.status.info_values[0], "TTA");
    std::vector<int16_t> expected =
        expected_values(ExactCase{"stereo16.tta", "stereo16_44k.s16", 2, 2, 44100, 2});
    EXPECT_TRUE(player_playback::plays_prefix_of(playback.values, expected));
}

}  // namespace
