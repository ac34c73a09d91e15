#include "plugins/hvlplugin/hvlplugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

class HvlPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = hvlplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
        // The reference decodes below run the replayer without the plug-in,
        // whose first song builds the tables.
        hvl_InitReplayer();
    }
    void TearDown() override
    {
        plugin->close_song();
        for (const std::string& path : files)
            std::remove(path.c_str());
    }
    std::string save(const std::string& name, const Tune& tune)
    {
        files.push_back(save_file(name, write_tune(tune)));
        return files.back();
    }
    std::vector<uint8_t> fill(int bytes)
    {
        std::vector<uint8_t> out(size_t(bytes), 0xAA);
        EXPECT_EQ(plugin->fill_buffer(out.data(), bytes), bytes);
        return out;
    }
    // The plug-in's stream in calls of chunk bytes.
    std::vector<uint8_t> stream(int chunk, int total)
    {
        std::vector<uint8_t> out;
        while (int(out.size()) < total) {
            std::vector<uint8_t> part = fill(chunk);
            out.insert(out.end(), part.begin(), part.end());
        }
        out.resize(size_t(total));
        return out;
    }

    Plugin* plugin = nullptr;
    std::vector<std::string> files;
};

std::vector<uint8_t> as_bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = uint8_t(samples[i] & 0xFF);
        out[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return out;
}

TEST_F(HvlPlugin, RecordFields)
{
    EXPECT_STREQ(plugin->name, "Hively Tracker v1.6");
    EXPECT_EQ(plugin->init_data, nullptr);
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 2);
    EXPECT_EQ(plugin->clockfreq, 264);
}

TEST_F(HvlPlugin, TakesNamesByExtensionOrPrefix)
{
    struct Name {
        const char* name;
        bool taken;
    };
    for (Name n : {Name{"x.ahx", true}, Name{"X.HVL", true}, Name{"Mod.AHX", true}, Name{"dir/AHX.title", true},
                   Name{"ahx.title", true}, Name{"a/b/Ahx.x", true}, Name{"dir.ahx/title", false},
                   Name{"x.ahx.mod", false}, Name{"ahx", false}, Name{"xahx.title", false}, Name{"", false},
                   Name{"song.hvl2", false}})
        EXPECT_EQ(plugin->can_handle(n.name) != 0, n.taken) << n.name;
}

TEST_F(HvlPlugin, NothingLoaded)
{
    uint8_t buffer[8192];
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    EXPECT_EQ(plugin->set_position(10000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 1), 0);
    EXPECT_LT(plugin->init_file("no-such-file.ahx"), 0);
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    plugin->close_song();
    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
}

// busy.hvl and busy.ahx, the samples other tests of the registry play, are
// the writer's busy tune; rewrite them with write_tune when it changes.
TEST_F(HvlPlugin, CommittedSamplesAreTheBusyTune)
{
    Tune t = busy_tune();
    for (const char* name : {"busy.hvl", "busy.ahx"}) {
        std::string path = std::string(VELMORA_TEST_DIR) + "/" + name;
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::vector<uint8_t> bytes(4096);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
        fclose(f);
        EXPECT_EQ(bytes, write_tune(t)) << name;
        ASSERT_EQ(plugin->init_file(path.c_str()), 0) << name;
        EXPECT_EQ(plugin->length, 5760) << name;
        t.hvl = false;
        t.version = 1;
    }
}

TEST_F(HvlPlugin, SongInformationAndLength)
{
    Tune t = busy_tune();
    ASSERT_EQ(plugin->init_file(save("info.hvl", t).c_str()), 0);
    EXPECT_EQ(plugin->subtunes, 3);
    EXPECT_EQ(plugin->subtune, 0);
    EXPECT_EQ(plugin->length, 5760);  // 3 positions x 16 rows x 6 ticks
    ASSERT_EQ(plugin->info_count, 1);
    EXPECT_EQ(plugin->info_keys[0], "Song");
    EXPECT_EQ(plugin->info_values[0], "busy");
    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
    EXPECT_EQ(plugin->info_keys[0], "");
    EXPECT_EQ(plugin->info_values[0], "");
    EXPECT_EQ(plugin->length, 0);
    EXPECT_EQ(plugin->subtunes, 0);

    t.name = "";
    t.subsongs.clear();
    ASSERT_EQ(plugin->init_file(save("unnamed.ahx", t).c_str()), 0);
    EXPECT_EQ(plugin->info_count, 0);
    EXPECT_EQ(plugin->subtunes, 1);
}

TEST_F(HvlPlugin, OutputEqualsAFreshlyLoadedTune)
{
    std::string path = save("fresh.hvl", busy_tune());
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> played = stream(8192, 882 * 4 * 300);
    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(played, as_bytes(render(fresh.get(), 300)));
}

TEST_F(HvlPlugin, CallSizesGiveTheSameStream)
{
    std::string path = save("calls.hvl", busy_tune());
    const int total = 3528 * 40;
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> large = stream(8192, total);
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> frames = stream(3528, total);
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> mixed;
    for (int bytes : {5000, 3528, 32768, 8192, 1, 7}) {
        std::vector<uint8_t> part = fill(bytes);
        mixed.insert(mixed.end(), part.begin(), part.end());
    }
    EXPECT_EQ(large, frames);
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), large.begin()));
}

TEST_F(HvlPlugin, SubtunesStartFromTheirPosition)
{
    Tune t = busy_tune();
    std::string path = save("subtunes.hvl", t);
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    fill(8192);
    EXPECT_EQ(plugin->set_position(0, 2), 0);
    EXPECT_EQ(plugin->subtune, 2);
    EXPECT_EQ(plugin->length, 1920);  // position 2 only
    std::vector<uint8_t> played = stream(8192, 882 * 4 * 60);

    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    ASSERT_TRUE(hvl_InitSubsong(fresh.get(), 2));
    EXPECT_EQ(played, as_bytes(render(fresh.get(), 60)));

    EXPECT_EQ(plugin->set_position(0, 1), 0);
    EXPECT_EQ(plugin->length, 3840);
    EXPECT_EQ(plugin->set_position(0, 3), 0);  // no such subtune
    EXPECT_EQ(plugin->subtune, 1);
}

TEST_F(HvlPlugin, SubtuneStartEmptiesTheFrameBuffer)
{
    Tune t = busy_tune();
    t.speed_multiplier = 4;
    std::string path = save("zeroed.hvl", t);
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> first = fill(3528);
    // A frame at speed multiplier 4 leaves its last two pairs unwritten:
    // they stay zero, never the samples of an earlier frame or song.
    for (int i = 880 * 4; i < 3528; ++i)
        ASSERT_EQ(first[size_t(i)], 0) << i;
    fill(2000);
    plugin->set_position(0, 1);
    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    hvl_InitSubsong(fresh.get(), 1);
    EXPECT_EQ(fill(3528), as_bytes(render(fresh.get(), 1)));
}

TEST_F(HvlPlugin, SongStartEmptiesTheFrameBuffer)
{
    std::string loud = save("loud.hvl", busy_tune());
    Tune t = busy_tune();
    t.speed_multiplier = 4;
    std::string fast = save("fast.hvl", t);
    ASSERT_EQ(plugin->init_file(loud.c_str()), 0);
    std::vector<uint8_t> before = fill(3528 * 20);
    ASSERT_TRUE(std::any_of(before.end() - 8, before.end(), [](uint8_t b) { return b != 0; }));
    ASSERT_EQ(plugin->init_file(fast.c_str()), 0);
    std::vector<uint8_t> after = fill(3528);
    for (int i = 880 * 4; i < 3528; ++i)
        ASSERT_EQ(after[size_t(i)], 0) << i;
}

TEST_F(HvlPlugin, FrameBufferAfterShortRequests)
{
    std::string path = save("short.hvl", busy_tune());
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    fill(3528);
    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    render(fresh.get(), 1);
    EXPECT_EQ(fresh->play_time, 1u);
    fill(5000);  // renders two frames, leaves 2056 bytes
    std::vector<uint8_t> next = fill(2056);
    std::vector<uint8_t> expected = as_bytes(render(fresh.get(), 2));
    EXPECT_TRUE(std::equal(next.begin(), next.end(), expected.begin() + 5000));
}

TEST_F(HvlPlugin, SeeksForwardAndBack)
{
    std::string path = save("seek.hvl", busy_tune());
    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    std::vector<uint8_t> reference = as_bytes(render(fresh.get(), 820));
    auto frames_from = [&](int frame, int bytes) {
        return std::vector<uint8_t>(reference.begin() + frame * 3528, reference.begin() + frame * 3528 + bytes);
    };

    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    ASSERT_EQ(plugin->length, 5760);  // 288 ticks, then it loops from its restart position
    plugin->length = 60000;           // a longer length, as the player enforces from a play list
    fill(3528 * 10);
    // Forward: from play time 200 ms to 1200 ms, continuing on.
    EXPECT_EQ(plugin->set_position(1000, 0), 1000);
    EXPECT_EQ(fill(3528 * 5), frames_from(60, 3528 * 5));
    // Backward: from 1300 ms to 300 ms, replayed from the start.
    EXPECT_EQ(plugin->set_position(-1000, 0), -1000);
    EXPECT_EQ(fill(3528 * 5), frames_from(15, 3528 * 5));
    // Backward past the start lands on the start.
    EXPECT_EQ(plugin->set_position(-60000, 0), -400);
    EXPECT_EQ(fill(3528 * 5), frames_from(0, 3528 * 5));
    // Forward past the end stops at the end and says so.
    EXPECT_EQ(plugin->set_position(100000, 0), 5760 - 100);
    EXPECT_EQ(fill(3528 * 5), frames_from(288, 3528 * 5));
    // Once looped the song plays on, and a seek either way follows it: the
    // time moved is what the tune moved.
    EXPECT_EQ(plugin->set_position(10000, 0), 10000);  // 5860 ms to 15860 ms
    EXPECT_EQ(fill(3528 * 5), frames_from(793, 3528 * 5));
    EXPECT_EQ(plugin->set_position(-1000, 0), -1000);  // to 14960 ms, through the end again
    EXPECT_EQ(fill(3528 * 5), frames_from(748, 3528 * 5));
    EXPECT_EQ(plugin->set_position(-12000, 0), -12000);  // to 3060 ms, before the end
    EXPECT_EQ(fill(3528 * 5), frames_from(153, 3528 * 5));
    // Never beyond the player's length.
    EXPECT_EQ(plugin->set_position(-1000, 0), -1000);  // back to 2160 ms
    EXPECT_EQ(plugin->set_position(100000, 0), 5760 - 2160);
    fill(3528);
    EXPECT_EQ(plugin->set_position(100000, 0), 60000 - 5780);
}

TEST_F(HvlPlugin, SeekKeepsWhatIsLeftOfTheCurrentFrame)
{
    std::string path = save("partial.hvl", busy_tune());
    TunePtr fresh(hvl_LoadTune(path.c_str(), 44100, 2));
    std::vector<uint8_t> reference = as_bytes(render(fresh.get(), 200));
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    fill(1000);  // frame 0 rendered, 2528 bytes of it left
    plugin->set_position(1000, 0);
    std::vector<uint8_t> after = fill(2528 + 3528);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2528, reference.begin() + 1000));
    EXPECT_TRUE(std::equal(after.begin() + 2528, after.end(), reference.begin() + 51 * 3528));
}

}  // namespace
}  // namespace hvltest
