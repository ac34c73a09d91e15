#include "plugins/modplugin/modplugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/modplugin/module_types.h"

namespace {

using codec_test::all_zero;
using codec_test::read_bytes;

const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";
constexpr int kChunk = 8192;
constexpr int kTuneMs = 7680;  // four 16-row patterns at speed 6, tempo 125

class ModPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = modplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { plugin->close_song(); }

    int Start(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return plugin->init_data(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    }
    void Open(const std::string& fixture)
    {
        ASSERT_EQ(Start(fixture, read_bytes(kFixtures + fixture)), 0) << fixture;
    }
    // One chunk into a buffer that holds a pattern before the call.
    std::vector<uint8_t> Fill(int expected = kChunk)
    {
        std::vector<uint8_t> chunk(kChunk, 0x55);
        EXPECT_EQ(plugin->fill_buffer(chunk.data(), kChunk), expected);
        return chunk;
    }
    // Chunks for at least ms milliseconds of 44100 Hz stereo.
    void Skip(int ms)
    {
        for (int64_t done = 0; done < int64_t(ms) * 44100 * 4 / 1000; done += kChunk)
            Fill();
    }

    Plugin* plugin = nullptr;
};

TEST(ModuleTypes, NamedByTheHighestBit)
{
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {0, ""},
        {1 << 0, "Protracker"},
        {1 << 1, "ScreamTracker"},
        {1 << 2, "FastTracker II"},
        {1 << 5, "ImpulseTracker"},
        {(1 << 5) | 1, "ImpulseTracker"},
        {1 << 16, "Midi"},
        {1 << 22, "PSM"},
        {1 << 23, "J2B"},
        {1 << 24, ""},
        {INT_MIN, ""},  // the sign bit alone
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(modplugin::module_type_name(c.type), c.name) << c.type;
}

TEST_F(ModPlugin, RecordAndNames)
{
    EXPECT_STREQ(plugin->name, "modplug");
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 2);
    EXPECT_EQ(plugin->init_file, nullptr);
    EXPECT_EQ(plugin->set_position, nullptr);
    for (const char* ext : {"669", "amf", "ams", "dbm", "dmf", "dsm", "far", "it", "j2b", "mdl",
                            "med", "mod", "mt2", "mtm", "psm", "ptm", "s3m", "stm", "ult", "umx",
                            "xm"})
        EXPECT_TRUE(plugin->can_handle((std::string("dir/song.") + ext).c_str())) << ext;
    for (const char* name : {"song.S3M", "SONG.Xm", "a.b.It", "dir/MED.song", "mmd1.song", "DBM.tune"})
        EXPECT_TRUE(plugin->can_handle(name)) << name;
    for (const char* name : {"song.xmz", "mod.song", "song.hsc", "it", "dir.mod/song", "", "song.okt",
                             "MED.", "medley.mp3", "MED.dir/song"})
        EXPECT_FALSE(plugin->can_handle(name)) << name;
}

TEST_F(ModPlugin, EachFormatStartsWithItsInformation)
{
    const struct {
        const char* fixture;
        const char* title;
        const char* format;
    } cases[] = {
        {"tune.mod", "Velmora MOD", "Protracker"},
        {"tune.s3m", "Velmora S3M", "ScreamTracker"},
        {"tune.xm", "Velmora XM", "FastTracker II"},
        {"tune.it", "Velmora IT", "ImpulseTracker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        Open(c.fixture);
        ASSERT_EQ(plugin->info_count, 2);
        EXPECT_EQ(plugin->info_keys[0], "Name");
        EXPECT_EQ(plugin->info_values[0], c.title);
        EXPECT_EQ(plugin->info_keys[1], "Format");
        EXPECT_EQ(plugin->info_values[1], c.format);
        EXPECT_NEAR(plugin->length, kTuneMs, 1000);  // the library rounds to seconds
        EXPECT_EQ(plugin->subtunes, 1);
        EXPECT_EQ(plugin->subtune, 0);
        EXPECT_EQ(plugin->clockfreq, 264);
        Skip(100);
        EXPECT_FALSE(all_zero(Fill()));
        plugin->close_song();
        EXPECT_EQ(plugin->info_count, 0);
        EXPECT_EQ(plugin->length, 0);
        EXPECT_EQ(plugin->subtunes, 0);
    }
}

// openmpt123 --info reports "Duration...: mm:ss.mmm".
int openmpt_duration_ms(const std::string& path)
{
    FILE* pipe = popen(("openmpt123 --info '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char line[512];
    int minutes = -1, seconds = 0, millis = 0;
    while (fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "Duration...: %d:%d.%d", &minutes, &seconds, &millis) == 3)
            break;
    pclose(pipe);
    return minutes < 0 ? -1 : (minutes * 60 + seconds) * 1000 + millis;
}

TEST_F(ModPlugin, LengthAgreesWithOpenmpt)
{
    if (!codec_test::run_command("command -v openmpt123 > /dev/null"))
        GTEST_SKIP() << "openmpt123 is not installed";
    for (const char* fixture : {"tune.mod", "tune.s3m", "tune.xm", "tune.it"}) {
        Open(fixture);
        const int reference = openmpt_duration_ms(kFixtures + fixture);
        ASSERT_GT(reference, 0) << fixture;
        EXPECT_NEAR(plugin->length, reference, 1000) << fixture;
    }
}

TEST_F(ModPlugin, EmptyTitleShowsTheNamePassedIn)
{
    std::vector<uint8_t> bytes = read_bytes(kFixtures + "tune.mod");
    std::fill(bytes.begin(), bytes.begin() + 20, 0);  // the title field
    ASSERT_EQ(Start("Music/untitled.mod", bytes), 0);
    ASSERT_EQ(plugin->info_count, 2);
    EXPECT_EQ(plugin->info_keys[0], "File");
    EXPECT_EQ(plugin->info_values[0], "Music/untitled.mod");
}

TEST_F(ModPlugin, RefusedDataLeavesNoSong)
{
    const std::vector<uint8_t> text(2000, 'x');
    EXPECT_EQ(Start("song.xm", text), -1);
    EXPECT_EQ(plugin->info_count, 0);
    Fill(0);
}

// Past the module's end the library renders nothing; the player still plays
// up to the length, so the plug-in hands on silence, never stale bytes.
TEST_F(ModPlugin, AfterTheEndTheBufferIsSilent)
{
    Open("tune.xm");
    Skip(plugin->length + 500);
    EXPECT_TRUE(all_zero(Fill()));
    EXPECT_TRUE(all_zero(Fill()));
}

// A module the library gives no length would otherwise never end.
TEST_F(ModPlugin, ModuleWithoutLengthEndsWhenNothingIsRendered)
{
    Open("tune.s3m");
    plugin->length = 0;
    int chunks = 1;
    std::vector<uint8_t> chunk(kChunk);
    while (plugin->fill_buffer(chunk.data(), kChunk) == kChunk && chunks < 1000)
        chunks++;
    const int ms = int(int64_t(chunks) * kChunk * 1000 / (44100 * 4));
    EXPECT_NEAR(ms, kTuneMs, 200);  // the music's own end, not the library's rounded length
    EXPECT_EQ(plugin->fill_buffer(chunk.data(), kChunk), 0);
}

TEST_F(ModPlugin, StartReplacesTheLoadedModule)
{
    Open("tune.mod");
    Fill();
    Open("tune.it");
    EXPECT_EQ(plugin->info_values[0], "Velmora IT");
    EXPECT_EQ(plugin->info_values[1], "ImpulseTracker");
    EXPECT_FALSE(all_zero(Fill()));
}

}  // namespace
