#include "plugins/gmeplugin/gmeplugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"

namespace {

const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";
constexpr int kChunkBytes = 8192;
constexpr int kRate = 44100;

// Index of the stereo sample at ms; 64-bit, as ms x rate passes 32 bits at 97 s.
size_t sample_index(int ms)
{
    return size_t(int64_t(ms) * kRate / 1000) * 2;
}

class GmePluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = gmeplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { plugin->close_song(); }

    void Open(const std::string& fixture)
    {
        ASSERT_EQ(plugin->init_file((kFixtures + fixture).c_str()), 0) << fixture;
    }

    // Whole chunks covering at least ms milliseconds of stereo samples.
    std::vector<int16_t> Render(int ms)
    {
        const size_t wanted = sample_index(ms);
        std::vector<int16_t> samples;
        std::vector<uint8_t> chunk(kChunkBytes);
        while (samples.size() < wanted) {
            const int got = plugin->fill_buffer(chunk.data(), kChunkBytes);
            EXPECT_EQ(got, kChunkBytes);
            if (got != kChunkBytes)
                break;
            const size_t at = samples.size();
            samples.resize(at + kChunkBytes / 2);
            std::memcpy(&samples[at], chunk.data(), kChunkBytes);
        }
        return samples;
    }

    Plugin* plugin = nullptr;
};

// Root mean square of the stereo samples between two times in ms.
double rms(const std::vector<int16_t>& samples, int from_ms, int to_ms)
{
    const size_t from = sample_index(from_ms);
    const size_t to = std::min(samples.size(), sample_index(to_ms));
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

struct InfoRow {
    std::string key, value;
};

std::vector<InfoRow> info_of(const Plugin* plugin)
{
    std::vector<InfoRow> rows;
    for (int i = 0; i < plugin->info_count; i++)
        rows.push_back({plugin->info_keys[i], plugin->info_values[i]});
    return rows;
}

bool operator==(const InfoRow& a, const InfoRow& b)
{
    return a.key == b.key && a.value == b.value;
}

void PrintTo(const InfoRow& row, std::ostream* os)
{
    *os << row.key << "=" << row.value;
}

TEST_F(GmePluginTest, RecordAndNames)
{
    EXPECT_STREQ(plugin->name, "GME");
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 2);
    EXPECT_EQ(plugin->init_data, nullptr);
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"a.nsf", true},    {"b.NSFE", true},     {"c.spc", true},      {"d.gym", true},
        {"e.vgm", true},    {"/x/f.Vgz", true},   {"g.sap", true},      {"h.hes", true},
        {"i.kss", true},    {"j.gbs", true},      {"k.ay", true},       {"nsf", false},
        {"a.nsf.gz", false}, {"song.mp3", false}, {"dir.vgm/x", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin->can_handle(c.name) != 0, c.taken) << c.name;
}

TEST_F(GmePluginTest, ClockWishFollowsTheFileType)
{
    const struct {
        const char* fixture;
        int mhz;
    } cases[] = {
        {"tone.vgm", 420}, {"intro_loop.vgz", 420}, {"tones.nsf", 360},
        {"blank.spc", 396}, {"blank.gym", 408},
    };
    for (const auto& c : cases) {
        Open(c.fixture);
        EXPECT_EQ(plugin->clockfreq, c.mhz) << c.fixture;
        plugin->close_song();
    }
}

TEST_F(GmePluginTest, LengthFromTrackInformation)
{
    const struct {
        const char* fixture;
        int length;
    } cases[] = {
        {"tone.vgm", 3000},          // total length given
        {"intro_loop.vgm", 110000},  // intro 20 s + 2 x loop 45 s
        {"intro_loop.vgz", 110000},
        {"loop_only.vgm", 4000},     // intro 0 + 2 x loop 2 s
        {"tones.nsf", -1},           // no times at all: the player's default
    };
    for (const auto& c : cases) {
        Open(c.fixture);
        EXPECT_EQ(plugin->length, c.length) << c.fixture;
        plugin->close_song();
    }
}

TEST_F(GmePluginTest, TracksAndSongInformation)
{
    Open("tones.nsf");
    EXPECT_EQ(plugin->subtunes, 3);
    EXPECT_EQ(plugin->subtune, 0);
    EXPECT_EQ(info_of(plugin), (std::vector<InfoRow>{{"Game", "Tones"},
                                                     {"Author", "Velmora"},
                                                     {"Copyright", "2026"},
                                                     {"Format", "Nintendo NES"}}));
    EXPECT_EQ(plugin->set_position(0, 2), 2);
    EXPECT_EQ(plugin->subtune, 2);

    Open("tone.vgm");
    EXPECT_EQ(plugin->subtunes, 1);
    EXPECT_EQ(info_of(plugin)[0], (InfoRow{"Game", "Chip Test"}));
    EXPECT_EQ(info_of(plugin)[1], (InfoRow{"Song", "Steady Tone"}));
    EXPECT_EQ(info_of(plugin)[2], (InfoRow{"Author", "Velmora"}));

    Open("intro_loop.vgm");  // no tag: the file name stands in for the game
    ASSERT_GE(plugin->info_count, 1);
    EXPECT_EQ(info_of(plugin)[0], (InfoRow{"File", "intro_loop.vgm"}));

    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
    EXPECT_EQ(plugin->subtunes, 0);
    EXPECT_EQ(plugin->length, 0);
}

TEST_F(GmePluginTest, PlaylistBesideTheSongReplacesItsTracks)
{
    Open("listed.nsf");
    EXPECT_EQ(plugin->subtunes, 4);
    EXPECT_EQ(info_of(plugin), (std::vector<InfoRow>{{"File", "listed.nsf"},
                                                     {"Song", "First Tone"},
                                                     {"Author", "Velmora"},
                                                     {"Copyright", "2026"},
                                                     {"Format", "Nintendo NES"}}));
    EXPECT_EQ(plugin->length, 20000);
    const std::vector<int16_t> first = Render(300);

    EXPECT_EQ(plugin->set_position(0, 2), 2);
    EXPECT_EQ(info_of(plugin)[1], (InfoRow{"Song", "Third Tone"}));
    EXPECT_EQ(plugin->length, -1);
    EXPECT_NE(Render(300), first);

    // The fourth entry plays the file's first track again.
    EXPECT_EQ(plugin->set_position(0, 3), 3);
    EXPECT_EQ(info_of(plugin)[1], (InfoRow{"Song", "First Again"}));
    EXPECT_EQ(plugin->length, 60000);
    EXPECT_EQ(Render(300), first);
}

TEST_F(GmePluginTest, FadesOutOverTheLastSecondsOfTheLength)
{
    const struct {
        const char* fixture;
        int length;
    } cases[] = {
        {"listed.nsf", 20000},       // the list's time for the first track
        {"intro_loop.vgz", 110000},  // intro and two loops: the fade starts at 107 s
    };
    for (const auto& c : cases) {
        Open(c.fixture);
        ASSERT_EQ(plugin->length, c.length) << c.fixture;
        const std::vector<int16_t> samples = Render(c.length);
        const int fade_ms = c.length - 3000;
        const double steady = rms(samples, fade_ms - 1000, fade_ms - 100);
        EXPECT_GT(steady, 1000) << c.fixture;
        EXPECT_NEAR(rms(samples, fade_ms - 2000, fade_ms - 1000), steady, steady * 0.05) << c.fixture;
        EXPECT_LT(rms(samples, c.length - 500, c.length), steady * 0.8) << c.fixture;
        plugin->close_song();
    }
}

TEST_F(GmePluginTest, FadeWaitsForTheLengthThePlayerWrites)
{
    Open("tones.nsf");
    ASSERT_EQ(plugin->length, -1);
    std::vector<int16_t> samples = Render(1000);
    plugin->length = 5000;  // the player's default length
    const std::vector<int16_t> rest = Render(4000);
    samples.insert(samples.end(), rest.begin(), rest.end());
    const double steady = rms(samples, 500, 1900);
    EXPECT_GT(steady, 1000);
    EXPECT_LT(rms(samples, 4500, 5000), steady * 0.8);
}

TEST_F(GmePluginTest, RewindKeepsTheFade)
{
    Open("listed.nsf");  // 20 s, fade from 17 s
    const int played_ms = int(Render(10000).size() / 2 * 1000 / kRate);
    const int moved = plugin->set_position(-4000, 0);
    ASSERT_NEAR(moved, -4000, 50);
    const std::vector<int16_t> samples = Render(20000 - (played_ms + moved));
    const int end_ms = int(samples.size() / 2 * 1000 / kRate);
    const double steady = rms(samples, 0, 2000);
    EXPECT_GT(steady, 1000);
    EXPECT_LT(rms(samples, end_ms - 500, end_ms), steady * 0.8);
}

TEST_F(GmePluginTest, EmulatorEndsTheTrackAtTheEndOfItsData)
{
    Open("tone.vgm");  // 3 s, no loop
    std::vector<uint8_t> chunk(kChunkBytes);
    int chunks = 0;
    while (plugin->length != 1 && chunks < 400) {
        ASSERT_EQ(plugin->fill_buffer(chunk.data(), kChunkBytes), kChunkBytes);
        chunks++;
    }
    const double seconds = chunks * (kChunkBytes / 4) / double(kRate);
    EXPECT_GT(seconds, 2.9);
    EXPECT_LT(seconds, 10.0);
}

TEST_F(GmePluginTest, RewindPastTheStartStopsAtTheStart)
{
    Open("tones.nsf");
    const std::vector<int16_t> start = Render(200);
    Render(800);
    const int moved = plugin->set_position(-5000, 0);
    EXPECT_LE(moved, -1000);
    EXPECT_GE(moved, -1100);
    // Sound from the start again, not the silence a skip before it would give.
    const std::vector<int16_t> again = Render(200);
    EXPECT_GT(rms(again, 0, 100), 1000);
    EXPECT_EQ(again, start);

    EXPECT_NEAR(plugin->set_position(2000, 0), 2000, 2);  // as far as the emulator moved
}

TEST_F(GmePluginTest, SeekPastTheLengthStopsAtIt)
{
    Open("listed.nsf");  // 20 s from its list
    const int played_ms = int(Render(1000).size() / 2 * 1000 / kRate);
    EXPECT_NEAR(plugin->set_position(60000, 0), 20000 - played_ms, 30);
}

TEST_F(GmePluginTest, HugeLoopFromAListGivesTheLongestLength)
{
    Open("bad/huge_loop.nsf");  // no time, a loop of 596 hours: intro 0 + 2 loops
    EXPECT_EQ(plugin->length, INT_MAX);
}

// Each of these crashes, aborts or hangs the library when it gets them.
TEST_F(GmePluginTest, FilesTheLibraryCannotSurviveAreRefused)
{
    const char* const names[] = {
        "zero_songs.nsf",
        "psg_clock_fast.vgm",
        "psg_clock_fast.vgz",
        "psg_clock_slow.vgm",
        "ym2612_clock_fast.vgm",
        "data_offset_outside.vgm",
        "loop_offset_outside.vgm",
        "loop_without_wait.vgm",
        "pcm_seek_outside.vgm",
        "version_unknown.vgm",
        "dac_read_outside.vgm",
        "ym2612_write_unclocked.vgm",
        "ym2612_write_second_chip.vgm",
        "ym2612_write_in_operand.vgm",
    };
    for (const char* name : names)
        EXPECT_EQ(plugin->init_file((kFixtures + "bad/" + name).c_str()), -1) << name;
}

TEST_F(GmePluginTest, DamagedFilesPlaySafely)
{
    codec_test::run_damaged_inputs(plugin, kFixtures + "bad", 1u << 18);
}

TEST_F(GmePluginTest, FailedStartLeavesNoSong)
{
    EXPECT_LT(plugin->init_file((kFixtures + "missing.nsf").c_str()), 0);
    uint8_t chunk[kChunkBytes];
    EXPECT_EQ(plugin->fill_buffer(chunk, kChunkBytes), 0);
    EXPECT_EQ(plugin->set_position(1000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 1), 0);
    plugin->close_song();
    plugin->close_song();
}

}  // namespace
