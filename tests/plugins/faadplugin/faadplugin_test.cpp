#include "plugins/faadplugin/faadplugin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/player_playback.h"

namespace {

using codec_test::fixture;
using codec_test::read_bytes;
using codec_test::run_command;
using codec_test::write_bytes;

Plugin* faad()
{
    static Plugin* plugin = faadplugin::get_plugin();
    return plugin;
}

std::string aac_fixture(const std::string& name)
{
    return fixture("plugins/faadplugin/fixtures/" + name);
}

bool have_faad()
{
    return run_command("command -v faad > /dev/null 2>&1");
}

// What the faad tool decodes of the file, mixed down to two channels.
std::vector<int16_t> faad_reference(const std::string& path)
{
    const std::string out = "reference_" + std::to_string(getpid()) + ".raw";
    EXPECT_TRUE(run_command("faad -q -d -f 2 -o " + out + " '" + path + "' > /dev/null 2>&1"));
    std::vector<int16_t> values = codec_test::to_int16(read_bytes(out));
    std::remove(out.c_str());
    return values;
}

// Largest difference between the two, which must be of equal length.
int max_step(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

struct AacCase {
    const char* file;
    int rate;  // as the decoder puts it out
    int channels;
    const char* format;  // the "Format" entry of a raw stream, "" for MP4
};

void PrintTo(const AacCase& c, std::ostream* out)
{
    *out << c.file;
}

std::string aac_case_name(const ::testing::TestParamInfo<AacCase>& info)
{
    std::string name = info.param.file;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

class AacReference : public ::testing::TestWithParam<AacCase> {
  protected:
    void TearDown() override { faad()->close_song(); }
};

TEST_P(AacReference, PlaysWhatFaadDecodesWithinOneStep)
{
    if (!have_faad())
        GTEST_SKIP() << "the faad tool (Debian package faad) is needed";
    const AacCase& c = GetParam();
    const std::string path = aac_fixture(c.file);
    ASSERT_GE(faad()->init_file(path.c_str()), 0);
    EXPECT_EQ(faad()->frequency, c.rate);
    EXPECT_EQ(faad()->channels, c.channels);
    EXPECT_EQ(faad()->clockfreq, 336);
    if (c.format[0]) {
        ASSERT_GE(faad()->info_count, 1);
        EXPECT_EQ(faad()->info_keys[faad()->info_count - 1], "Format");
        EXPECT_EQ(faad()->info_values[faad()->info_count - 1], c.format);
    }
    std::vector<int16_t> played = codec_test::play_all(faad());
    std::vector<int16_t> reference = faad_reference(path);
    ASSERT_GT(reference.size(), 1000u);
    EXPECT_EQ(played.size(), reference.size());
    EXPECT_LE(max_step(played, reference), 1);
    std::vector<uint8_t> buf(8192);
    EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 0);
}

// The decoder's own figures: mono and low-rate streams come out as stereo at
// twice the rate (room for parametric stereo and SBR), 5.1 mixed down.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, AacReference,
    ::testing::Values(AacCase{"mono.aac", 44100, 2, "AAC"}, AacCase{"stereo.aac", 44100, 2, "AAC"},
                      AacCase{"surround.aac", 44100, 2, "AAC"},
                      AacCase{"mono_tagged.aac", 44100, 2, "AAC"}, AacCase{"adif.aac", 44100, 2, "AAC"},
                      AacCase{"mono.m4a", 22050, 2, ""}, AacCase{"stereo_tagged.m4a", 44100, 2, ""},
                      AacCase{"surround.m4a", 44100, 2, ""}, AacCase{"date_only.mp4", 22050, 2, ""}),
    aac_case_name);

void expect_info(const std::vector<std::pair<std::string, std::string>>& expected)
{
    ASSERT_EQ(faad()->info_count, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(faad()->info_keys[i], expected[i].first) << i;
        EXPECT_EQ(faad()->info_values[i], expected[i].second) << i;
    }
}

TEST(AacSong, SongInformationOfEachKind)
{
    ASSERT_EQ(faad()->init_file(aac_fixture("mono_tagged.aac").c_str()), 0);
    expect_info({{"Title", "3. Song"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Format", "AAC"}});
    ASSERT_EQ(faad()->init_file(aac_fixture("stereo_tagged.m4a").c_str()), 1);
    expect_info({{"Title", "Song"}, {"Artist", "Band"}, {"Album", "Disc"}, {"Date", "2001"}});
    ASSERT_EQ(faad()->init_file(aac_fixture("date_only.mp4").c_str()), 1);
    expect_info({{"Date", "1999"}});
    ASSERT_EQ(faad()->init_file(aac_fixture("mono.m4a").c_str()), 1);
    expect_info({{"File", "mono.m4a"}});
    // An ADTS stream named .m4a takes the raw path.
    write_bytes("adts_named.m4a", read_bytes(aac_fixture("stereo.aac")));
    ASSERT_EQ(faad()->init_file("adts_named.m4a"), 0);
    expect_info({{"File", "adts_named.m4a"}, {"Format", "MP4"}});
    faad()->close_song();
    EXPECT_EQ(faad()->info_count, 0);
    EXPECT_EQ(faad()->length, 0);
}

// A track whose duration in its time scale is past what milliseconds in an
// int hold: the length is the largest one.
TEST(AacSong, Mp4LengthOfADamagedTimeScaleFits)
{
    std::vector<uint8_t> bytes = read_bytes(aac_fixture("mono.m4a"));
    // The 4 bytes at `offset` after the name of the box.
    const auto set_word = [&](const std::string& box, size_t offset, uint32_t value) {
        const auto at = std::search(bytes.begin(), bytes.end(), box.begin(), box.end());
        ASSERT_NE(at, bytes.end());
        for (int i = 0; i < 4; i++)
            at[long(offset) + i] = uint8_t(value >> (24 - 8 * i));
    };
    set_word("mdhd", 16, 1);           // the time scale
    set_word("mdhd", 20, 0x7FFFFFFF);  // the duration, in that scale
    set_word("stts", 16, 1 << 20);     // the first samples' duration: the least of the two counts
    write_bytes("long_scale.m4a", bytes);
    ASSERT_EQ(faad()->init_file("long_scale.m4a"), 1);
    EXPECT_EQ(faad()->length, INT_MAX);
    faad()->close_song();
}

TEST(AacSong, Mp4LengthFromTheTrackAndNothingAfterTheLastSample)
{
    ASSERT_EQ(faad()->init_file(aac_fixture("stereo_tagged.m4a").c_str()), 1);
    // 0.5 s of audio and the encoder's 1024 samples of priming.
    EXPECT_NEAR(faad()->length, 523, 1);
    EXPECT_EQ(faad()->set_position(1000, 0), 0);
    codec_test::play_all(faad());
    std::vector<uint8_t> buf(8192);
    EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 0);
    EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 0);
    faad()->close_song();
}

// ADTS headers of `length` bytes each (the rest zeros) at 44100 Hz.
std::vector<uint8_t> adts_headers(int frames, int length)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames; ++i) {
        std::vector<uint8_t> frame(static_cast<size_t>(length), 0);
        const uint8_t header[7] = {0xFF, 0xF1, 0x50, static_cast<uint8_t>(0x80 | ((length >> 11) & 3)),
                                   static_cast<uint8_t>(length >> 3), static_cast<uint8_t>(((length & 7) << 5) | 0x1F), 0xFC};
        std::copy(header, header + 7, frame.begin());
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

TEST(AacSong, AdtsScanGivesLengthAndSeekStep)
{
    write_bytes("headers.aac", adts_headers(430, 372));
    ASSERT_EQ(faad()->init_file("headers.aac"), 0);
    EXPECT_EQ(faad()->length, 9984);
    faad()->close_song();

    // A damaged header in the middle: the scan goes on at the next frame.
    std::vector<uint8_t> damaged = adts_headers(430, 372);
    damaged[215 * 372] = 0;
    write_bytes("headers_damaged.aac", damaged);
    ASSERT_EQ(faad()->init_file("headers_damaged.aac"), 0);
    EXPECT_EQ(faad()->length, static_cast<int>(429 / (44100.0f / 1024) * 1000));
    faad()->close_song();

    // 128 kbit/s: the file moves on by 163840 bytes from where it was read
    // to, a window (1536 bytes) ahead of the decoder, then to the next frame.
    write_bytes("headers_long.aac", adts_headers(1300, 372));
    ASSERT_EQ(faad()->init_file("headers_long.aac"), 0);
    const double ms_per_byte = 8000.0 / (128 * 1024);
    int moved = faad()->set_position(10000, 0);
    EXPECT_GE(moved, static_cast<int>((163840 + 1536) * ms_per_byte));
    EXPECT_LE(moved, static_cast<int>((163840 + 1536 + 372) * ms_per_byte));
    faad()->close_song();
}

TEST(AacSong, PlayingAndSeekingATaggedStreamWritesNothing)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(faad()->init_file(aac_fixture("mono_tagged.aac").c_str()), 0);
    std::vector<uint8_t> buf(8192);
    EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 8192);
    faad()->set_position(200, 0);
    faad()->fill_buffer(buf.data(), 8192);
    faad()->close_song();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// What the decoder played before a forward seek, the move it tells and what
// is left add up to the whole song: the move counts from the decoder's place,
// not from the read window ahead of it, which is short near the end.
void expect_seek_adds_up(const std::string& path, int request_ms)
{
    auto ms = [](size_t values) { return values / 2 / 44.1; };
    ASSERT_EQ(faad()->init_file(path.c_str()), 0);
    const double whole = ms(codec_test::play_all(faad()).size());
    ASSERT_EQ(faad()->init_file(path.c_str()), 0);
    ASSERT_EQ(faad()->frequency, 44100);
    std::vector<uint8_t> buf(8192);
    ASSERT_EQ(faad()->fill_buffer(buf.data(), static_cast<int>(buf.size())), static_cast<int>(buf.size()));
    const int moved = faad()->set_position(request_ms, 0);
    const double rest = ms(codec_test::play_all(faad()).size());
    faad()->close_song();
    EXPECT_GT(moved, request_ms) << path;
    EXPECT_NEAR(ms(buf.size() / 2) + moved + rest, whole, 2 * 1024 / 44.1) << path;
}

TEST(AacSong, ForwardSeekTellsWhereTheDecoderLands)
{
    expect_seek_adds_up(aac_fixture("mono_tagged.aac"), 200);
    if (!run_command("command -v ffmpeg > /dev/null 2>&1"))
        GTEST_SKIP() << "ffmpeg is needed for the long stream";
    const std::string path = "seek_" + std::to_string(getpid()) + ".aac";
    ASSERT_TRUE(run_command("ffmpeg -v quiet -y -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100"
                            " -ac 2 -c:a aac -b:a 128k '" + path + "'"));
    expect_seek_adds_up(path, 1000);
    std::remove(path.c_str());
}

TEST(AacSong, BackwardSeekLandsAfterTheTag)
{
    ASSERT_EQ(faad()->init_file(aac_fixture("mono_tagged.aac").c_str()), 0);
    std::vector<uint8_t> buf(8192);
    ASSERT_EQ(faad()->fill_buffer(buf.data(), 8192), 8192);
    EXPECT_LT(faad()->set_position(-10000, 0), 0);
    // From the first frame again: the whole song is still to come.
    std::vector<int16_t> rest = codec_test::play_all(faad());
    faad()->close_song();
    ASSERT_EQ(faad()->init_file(aac_fixture("mono_tagged.aac").c_str()), 0);
    std::vector<int16_t> whole = codec_test::play_all(faad());
    EXPECT_NEAR(static_cast<double>(rest.size()), static_cast<double>(whole.size()), 2048 * 2);
    faad()->close_song();
}

TEST(AacSong, FrameLengthZeroEndsPromptly)
{
    std::vector<uint8_t> bytes = adts_headers(1, 7);
    bytes[3] = 0x80, bytes[4] = 0, bytes[5] = 0x1F;  // frame length 0
    std::vector<uint8_t> rest = read_bytes(aac_fixture("stereo.aac"));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    write_bytes("length0.aac", bytes);
    if (faad()->init_file("length0.aac") >= 0) {
        std::vector<uint8_t> buf(8192);
        int calls = 0;
        while (faad()->fill_buffer(buf.data(), 8192) > 0 && calls < 1000)
            ++calls;
        EXPECT_LT(calls, 1000);
    }
    faad()->close_song();
}

// The buffer refill empties a window that starts with a tag trailer
// ("LYRICSBEGIN"); an ID3v2 skip claiming more bytes must still end.
TEST(AacSong, Id3SkipEndsAtATagTrailer)
{
    std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    bytes.resize(1536, 0);
    const char trailer[] = "LYRICSBEGIN";
    bytes.insert(bytes.end(), trailer, trailer + 11);
    bytes.resize(4000, 0);
    write_bytes("trailer_in_tag.aac", bytes);
    EXPECT_LT(faad()->init_file("trailer_in_tag.aac"), 0);
    faad()->close_song();
}

TEST(AacSong, AdifWithoutBitrateHasNoLengthAndDoesNotSeek)
{
    ASSERT_EQ(faad()->init_file(aac_fixture("adif.aac").c_str()), 0);
    EXPECT_EQ(faad()->length, static_cast<int>(2840 * 8.0f / 48000 + 0.5f) * 1000);
    std::vector<uint8_t> bytes = read_bytes(aac_fixture("adif.aac"));
    bytes[4] &= 0xF0, bytes[5] = 0, bytes[6] = 0, bytes[7] &= 0x1F;
    write_bytes("adif_rate0.aac", bytes);
    ASSERT_EQ(faad()->init_file("adif_rate0.aac"), 0);
    EXPECT_EQ(faad()->length, -1);
    EXPECT_EQ(faad()->set_position(5000, 0), 0);
    EXPECT_GT(codec_test::play_all(faad()).size(), 1000u);
    faad()->close_song();
}

// Text has no header and its first frame does not decode.
TEST(AacSong, FailedStartsLeaveNothingOpen)
{
    write_bytes("text.aac", std::vector<uint8_t>(4000, 'x'));
    std::vector<uint8_t> mp4 = read_bytes(aac_fixture("stereo_tagged.m4a"));
    write_bytes("cut.m4a", std::vector<uint8_t>(mp4.begin(), mp4.begin() + 40));
    std::vector<uint8_t> buf(8192);
    for (const char* name : {"text.aac", "cut.m4a", "missing.aac"}) {
        EXPECT_LT(faad()->init_file(name), 0) << name;
        EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 0) << name;
        faad()->close_song();
        faad()->close_song();
    }
    ASSERT_EQ(faad()->init_file(aac_fixture("stereo.aac").c_str()), 0);
    EXPECT_EQ(faad()->fill_buffer(buf.data(), 8192), 8192);
    faad()->close_song();
}

// Values before the engine's silence after the song.
size_t sounding_values(const std::vector<int16_t>& values)
{
    size_t n = values.size();
    while (n > 0 && values[n - 1] == 0)
        --n;
    return n;
}

struct Damage {
    const char* name;
    int offset;  // from the middle frame's header
    int count;   // bytes inverted
    bool decoder_notices;
};

void PrintTo(const Damage& d, std::ostream* out)
{
    *out << d.name;
}

class AacDamaged : public ::testing::TestWithParam<Damage> {};

// The stereo fixture (22 frames) with bytes inverted at its middle frame.
// A damaged length field only misleads the length scan; other damage the
// decoder reports, and the faad tool stops there: then the reference is the
// whole file less the frame lost.
TEST_P(AacDamaged, PlaysToWithinAFrameOfFaad)
{
    if (!have_faad())
        GTEST_SKIP() << "the faad tool (Debian package faad) is needed";
    const Damage& d = GetParam();
    std::vector<uint8_t> bytes = read_bytes(aac_fixture("stereo.aac"));
    size_t header = bytes.size() / 2;
    while (!(bytes[header] == 0xFF && (bytes[header + 1] & 0xF6) == 0xF0))
        ++header;
    for (int i = 0; i < d.count; ++i)
        bytes[header + d.offset + i] ^= 0xFF;
    const std::string path = std::string("damaged_") + d.name + "_" + std::to_string(getpid()) + ".aac";
    write_bytes(path, bytes);

    player_playback::Playback playback = player_playback::play(faadplugin::get_plugin, path, 44100, 2);
    ASSERT_TRUE(playback.started);
    std::vector<int16_t> faad_damaged = faad_reference(path);
    std::vector<int16_t> whole = faad_reference(aac_fixture("stereo.aac"));
    const size_t frame_values = 1024 * 2;
    const size_t expected = d.decoder_notices ? whole.size() - frame_values : faad_damaged.size();
    EXPECT_NEAR(static_cast<double>(sounding_values(playback.values)), static_cast<double>(expected),
                static_cast<double>(frame_values));
    ASSERT_GE(playback.values.size(), faad_damaged.size());
    std::vector<int16_t> head(playback.values.begin(), playback.values.begin() + faad_damaged.size());
    EXPECT_LE(max_step(head, faad_damaged), 1);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Middle, AacDamaged,
                         ::testing::Values(Damage{"length_field", 4, 1, false}, Damage{"header", 0, 8, true},
                                           Damage{"payload", 20, 20, true}),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// What ffmpeg decodes of the file, as 16-bit stereo.
std::vector<int16_t> ffmpeg_reference(const std::string& path)
{
    const std::string out = "ffmpeg_" + std::to_string(getpid()) + ".raw";
    EXPECT_TRUE(run_command("ffmpeg -v quiet -y -i '" + path + "' -f s16le -ac 2 " + out));
    std::vector<int16_t> values = codec_test::to_int16(read_bytes(out));
    std::remove(out.c_str());
    return values;
}

// The middle sample of no_pns.m4a has its first bytes inverted: the song goes on after it, as
// ffmpeg does, and the faad tool stops there. Past the frame whose overlap
// the loss touches, the samples are the whole file's.
TEST(AacSong, DamagedMp4SampleIsSkipped)
{
    if (!have_faad() || !run_command("command -v ffmpeg > /dev/null 2>&1"))
        GTEST_SKIP() << "the faad and ffmpeg tools are needed";
    const std::string path = aac_fixture("damaged_sample.m4a");
    ASSERT_EQ(faad()->init_file(path.c_str()), 1);
    testing::internal::CaptureStderr();
    std::vector<int16_t> played = codec_test::play_all(faad());
    std::string log = testing::internal::GetCapturedStderr();
    faad()->close_song();
    EXPECT_NE(log.find("faadplugin:fill_buffer - Error: "), std::string::npos) << log;

    const size_t frame_values = 1024 * 2;
    std::vector<int16_t> before = faad_reference(path);
    std::vector<int16_t> whole = faad_reference(aac_fixture("no_pns.m4a"));
    ASSERT_EQ(played.size(), ffmpeg_reference(path).size());
    ASSERT_EQ(played.size(), whole.size() - frame_values);
    std::vector<int16_t> head(played.begin(), played.begin() + before.size());
    EXPECT_LE(max_step(head, before), 1);
    const size_t after = before.size() + frame_values;
    std::vector<int16_t> tail(played.begin() + after, played.end());
    std::vector<int16_t> whole_tail(whole.begin() + after + frame_values, whole.end());
    EXPECT_LE(max_step(tail, whole_tail), 1);
}

TEST(AacPlayer, RawAndMp4PlayThroughTheEngine)
{
    if (!have_faad())
        GTEST_SKIP() << "the faad tool (Debian package faad) is needed";
    for (const char* name : {"stereo.aac", "stereo_tagged.m4a"}) {
        const std::string path = aac_fixture(name);
        player_playback::Playback playback = player_playback::play(faadplugin::get_plugin, path, 44100, 2);
        ASSERT_TRUE(playback.started) << name;
        EXPECT_EQ(playback.status.plugin_name, "FAAD");
        std::vector<int16_t> reference = faad_reference(path);
        std::vector<int16_t> head(playback.values.begin(),
                                  playback.values.begin() + std::min(playback.values.size(), reference.size()));
        EXPECT_GE(head.size() + 4096, reference.size()) << name;
        EXPECT_LE(max_step(head, reference), 1) << name;
    }
}

}  // namespace
