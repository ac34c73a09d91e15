#include "plugins/aplugin/aplugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "plugins/aplugin/s3m_check.h"
#include "plugins/aplugin/tick_span.h"
#include "plugins/codec_test_support.h"

namespace {

using codec_test::all_zero;

const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";
const std::string kModules = VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/";
constexpr int kChunk = 8192;

size_t read_le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8);
}
constexpr int kSamplesPerChunk = kChunk / 2;  // 16-bit mono emulator samples

class APlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = aplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { plugin->close_song(); }

    void Open(const std::string& path) { ASSERT_EQ(plugin->init_file(path.c_str()), 0) << path; }

    // `total` bytes in calls of `call` bytes.
    std::vector<uint8_t> Render(int total, int call = kChunk)
    {
        std::vector<uint8_t> out(size_t(total), 0x55);
        for (int at = 0; at < total; at += call)
            EXPECT_EQ(plugin->fill_buffer(out.data() + at, call), call);
        return out;
    }

    std::vector<std::pair<std::string, std::string>> Info() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < plugin->info_count; i++)
            rows.emplace_back(plugin->info_keys[i], plugin->info_values[i]);
        return rows;
    }

    Plugin* plugin = nullptr;
};

TEST(TickSpan, EmulatorSamplesBetweenTicks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float refresh;
        int span;
    } cases[] = {
        {70.0f, 630},  {560.0f, 78},    {4.0f, 11025},  {18.2f, 2423},
        {44100.0f, 1}, {1193180.0f, 1}, {inf, 1},      // more than one tick a sample
        {0.0f, 44100}, {-3.0f, 44100},  {nan, 44100},  // no ticks asked for
        {1e-9f, 60 * 44100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aplugin::tick_span(c.refresh), c.span) << c.refresh;
}

TEST_F(APlugin, RecordAndNames)
{
    EXPECT_STREQ(plugin->name, "adplug");
    EXPECT_EQ(plugin->frequency, 22050);
    EXPECT_EQ(plugin->channels, 2);
    EXPECT_EQ(plugin->init_data, nullptr);
    for (const char* name : {"a.mid", "a.MIDI", "a.a2m", "a.adl", "a.amd", "a.bam", "a.cff", "a.cmf",
                             "a.d00", "a.dfm", "a.dmo", "a.dro", "a.dtm", "a.hsc", "a.hsp", "a.jbm",
                             "a.imf", "a.ksm", "a.laa", "a.lds", "a.m", "a.mad", "a.mkj", "a.msc",
                             "a.mtk", "a.rad", "a.raw", "a.rix", "a.rol", "a.s3m", "a.sa2", "a.sat",
                             "a.sci", "a.sng", "a.wlf", "a.xad", "a.xms", "dir/A.Xsm"})
        EXPECT_TRUE(plugin->can_handle(name)) << name;
    for (const char* name : {"a.adlib", "a.mod", "a.xm", "imf", "dir.imf/a", ""})
        EXPECT_FALSE(plugin->can_handle(name)) << name;
}

TEST_F(APlugin, CapturesStartWithTheirInformationAndLength)
{
    const struct {
        const char* file;
        std::vector<std::pair<std::string, std::string>> info;
        int length;
    } cases[] = {
        {"tune.imf",
         {{"Title", "Velmora IMF"}, {"Artist", "Velmora"}, {"Description", "Eight notes"},
          {"Format", "IMF File Format"}},
         2000},
        {"tune.raw", {{"File", "tune.raw"}, {"Format", "Raw AdLib Capture"}}, 2000},
        {"tune.dro", {{"File", "tune.dro"}, {"Format", "DOSBox Raw OPL v0.1"}}, 2000},
        {"tune2.dro", {{"File", "tune2.dro"}, {"Format", "DOSBox Raw OPL v2.0"}}, 2000},
        {"fast.raw", {{"File", "fast.raw"}, {"Format", "Raw AdLib Capture"}}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Open(kFixtures + c.file);
        EXPECT_EQ(Info(), c.info);
        // The library adds up the ticks in single precision: a million of
        // them (fast.raw) come to a few ms more.
        EXPECT_NEAR(plugin->length, c.length, 10);
        EXPECT_EQ(plugin->subtunes, 1);
        EXPECT_EQ(plugin->subtune, 0);
        EXPECT_EQ(plugin->clockfreq, 372);
        EXPECT_FALSE(all_zero(Render(4 * kChunk)));
        plugin->close_song();
        EXPECT_EQ(plugin->info_count, 0);
        EXPECT_EQ(plugin->length, 0);
        EXPECT_EQ(plugin->subtunes, 0);
    }
}

// The three captures hold the same notes with the same timing.
TEST_F(APlugin, SameMusicInThreeFormatsRendersTheSame)
{
    const int bytes = 2 * 44100 * 2;  // two seconds
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> imf = Render(bytes, 4410);
    ASSERT_FALSE(all_zero(imf));
    for (const char* file : {"tune.dro", "tune2.dro"}) {
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 4410), imf) << file;
    }
}

// Tick spans carry over from call to call: how the player cuts the stream
// into requests changes nothing.
TEST_F(APlugin, StreamDoesNotDependOnTheRequestSizes)
{
    const int bytes = 6 * kChunk;
    for (const char* file : {"tune.raw", "tune.imf"}) {
        Open(kFixtures + file);
        const std::vector<uint8_t> whole = Render(bytes, bytes);
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 2 * kChunk), whole) << file;
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 2), whole) << file;  // one emulator sample a call
    }
}

// The RAW timer at divisor 1 asks for more ticks than there are samples.
TEST_F(APlugin, TicksFasterThanSamplesStillRender)
{
    Open(kFixtures + "fast.raw");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(all_zero(Render(8 * kChunk, 4 * kChunk)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(APlugin, RewindPastTheStartStopsThereAndSaysHowFar)
{
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> start = Render(5 * kChunk);
    const int played_ms = 5 * kSamplesPerChunk * 1000 / aplugin::kEmulatorRate;  // 464
    EXPECT_EQ(plugin->set_position(-3000, 0), -played_ms);
    EXPECT_EQ(Render(5 * kChunk), start);
}

TEST_F(APlugin, SeekMovesByTheTimeAsked)
{
    Open(kFixtures + "tune.imf");
    Render(kChunk);
    const int played_ms = kSamplesPerChunk * 1000 / aplugin::kEmulatorRate;
    EXPECT_EQ(plugin->set_position(1000, 0), 1000);
    EXPECT_EQ(plugin->set_position(-400, 0), -400);
    // Long steps do not overflow the position arithmetic.
    EXPECT_EQ(plugin->set_position(100000, 0), 100000);
    // Positions are whole samples, so each step may lose a millisecond.
    EXPECT_NEAR(plugin->set_position(-200000, 0), -(played_ms + 1000 - 400 + 100000), 3);
}

TEST_F(APlugin, SubtuneChangeRewritesTheRowsWithAuthor)
{
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> start = Render(2 * kChunk);
    ASSERT_EQ(plugin->info_count, 4);
    EXPECT_EQ(plugin->info_keys[1], "Artist");
    EXPECT_EQ(plugin->set_position(0, 0), 0);
    EXPECT_EQ(plugin->subtune, 0);
    EXPECT_EQ(plugin->info_count, 4);
    EXPECT_EQ(plugin->info_keys[1], "Author");
    EXPECT_EQ(plugin->info_values[1], "Velmora");
    EXPECT_NEAR(plugin->length, 2000, 2);
    EXPECT_EQ(Render(2 * kChunk), start);
}

TEST_F(APlugin, AnS3mWithAdLibInstrumentsPlays)
{
    Open(kModules + "adlib.s3m");
    EXPECT_EQ(Info(), (std::vector<std::pair<std::string, std::string>>{
                          {"Title", "Velmora AdLib S3M"}, {"Format", "Scream Tracker 3.20"}}));
    EXPECT_NEAR(plugin->length, 7680, 2);
    EXPECT_FALSE(all_zero(Render(4 * kChunk)));
}

// AdPlug's S3M loader never stops at the end of the file: damaged patterns
// hung it. Each damage below is refused at once instead.
TEST_F(APlugin, S3mWhosePatternsRunPastTheEndIsRefused)
{
    namespace fs = std::filesystem;
    std::ifstream in(kModules + "adlib.s3m", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(aplugin::s3m_patterns_end_in_file(good));
    const size_t pattern_table = 0x60 + read_le16(good, 0x20) + 2 * read_le16(good, 0x22);
    struct Damage {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Damage> damages = {{"cut.s3m", {good.begin(), good.begin() + 256}},
                                   {"no_last_row_end.s3m", good},
                                   {"pattern_past_end.s3m", good},
                                   {"huge_pattern_count.s3m", good}};
    damages[1].file.back() = 0x08;  // the last row end becomes a channel byte
    damages[2].file[pattern_table] = 0xFF;
    damages[2].file[pattern_table + 1] = 0xFF;
    damages[3].file[0x24] = 0xFF;
    const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "aplugin_test";
    fs::create_directories(folder);
    for (const Damage& damage : damages) {
        EXPECT_FALSE(aplugin::s3m_patterns_end_in_file(damage.file)) << damage.name;
        const fs::path path = folder / damage.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(damage.file.data()), std::streamsize(damage.file.size()));
        EXPECT_EQ(plugin->init_file(path.c_str()), -1) << damage.name;
    }
}

TEST_F(APlugin, FilesNoPlayerTakesFailTheirStart)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "aplugin_test";
    fs::create_directories(folder);
    // .midi and .xms are names the plug-in takes but no player row lists.
    for (const char* name : {"tune.midi", "tune.xms"}) {
        fs::copy_file(kFixtures + "tune.imf", folder / name, fs::copy_options::overwrite_existing);
        EXPECT_EQ(plugin->init_file((folder / name).c_str()), -1) << name;
    }
    EXPECT_EQ(plugin->init_file((kModules + "tune.s3m").c_str()), -1);  // samples, no AdLib voice
    EXPECT_EQ(plugin->init_file((kFixtures + "missing.dro").c_str()), -1);
    std::vector<uint8_t> chunk(kChunk);
    EXPECT_EQ(plugin->fill_buffer(chunk.data(), kChunk), 0);
    EXPECT_EQ(plugin->set_position(1000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 1), 0);
    plugin->close_song();
    plugin->close_song();
}

}  // namespace
