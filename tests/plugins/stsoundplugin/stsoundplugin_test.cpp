#include "plugins/stsoundplugin/stsoundplugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/ym2149/signal_measure.h"
#include "plugins/stsoundplugin/ym_music.h"
#include "plugins/stsoundplugin/ym_test_support.h"

namespace ymtest {
namespace {

using ymwriter::Frame;
using ymwriter::Tune;

Tune long_tone(int seconds)
{
    Tune t;
    t.id = "YM6!";
    t.name = "Long";
    t.author = "Someone";
    t.frames.assign(size_t(seconds) * 50, ymwriter::tone_frame(0, 284, 15));
    return t;
}

class StSoundPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = stsoundplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { plugin->close_song(); }
    std::string save(const std::string& name, const Tune& tune) { return files.save(name, ymwriter::write(tune)); }
    // Plays at least ms of the song in 8192-byte fills.
    void play_ms(int ms)
    {
        std::vector<uint8_t> buffer(8192);
        for (int64_t samples = 0; samples < int64_t(ms) * 441 / 10; samples += 4096)
            plugin->fill_buffer(buffer.data(), 8192);
    }

    Plugin* plugin = nullptr;
    TempFiles files;
};

TEST_F(StSoundPlugin, RecordFields)
{
    EXPECT_STREQ(plugin->name, "ST-Sound");
    EXPECT_EQ(plugin->init_data, nullptr);
    EXPECT_NE(plugin->init_file, nullptr);
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 1);
    EXPECT_EQ(plugin->clockfreq, 264);
    EXPECT_EQ(plugin->subtunes, 0);
}

TEST_F(StSoundPlugin, TakesYmNames)
{
    struct Name {
        const char* name;
        bool taken;
    };
    for (Name n : {Name{"a.ym", true}, Name{"dir/B.YM", true}, Name{"x.Ym", true}, Name{"a.ym.lzh", false},
                   Name{"ym", false}, Name{"a.yml", false}, Name{"dir.ym/x", false}, Name{"", false}})
        EXPECT_EQ(plugin->can_handle(n.name) != 0, n.taken) << n.name;
}

TEST_F(StSoundPlugin, NothingLoaded)
{
    uint8_t buffer[8192];
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    EXPECT_EQ(plugin->set_position(10000, 0), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->init_file("no-such-file.ym"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no-such-file.ym"), std::string::npos);
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    EXPECT_EQ(plugin->set_position(10000, 0), 0);
    plugin->close_song();
    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
}

TEST_F(StSoundPlugin, RefusedFilesSayWhy)
{
    std::vector<uint8_t> cut = ymwriter::write(long_tone(1));
    cut.resize(cut.size() / 2);
    std::string path = files.save("cut.ym", cut);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->init_file(path.c_str()), -1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "stsoundplugin:ymMusicLoad - frame table past the end of the file: cut.ym\n");
    uint8_t buffer[8192];
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
}

TEST_F(StSoundPlugin, SongInformationRows)
{
    struct Case {
        const char* name;
        const char* author;
        std::vector<std::string> keys, values;
    };
    for (const Case& c : {Case{"Title", "Writer", {"Song", "Author"}, {"Title", "Writer"}},
                          Case{"", "Writer", {"Author"}, {"Writer"}}, Case{"Title", "", {"Song"}, {"Title"}},
                          Case{"", "", {}, {}}}) {
        Tune t = long_tone(1);
        t.name = c.name;
        t.author = c.author;
        ASSERT_EQ(plugin->init_file(save("info.ym", t).c_str()), 0);
        EXPECT_EQ(plugin->subtunes, 1);
        EXPECT_EQ(plugin->subtune, 0);
        ASSERT_EQ(plugin->info_count, int(c.keys.size())) << c.name << "/" << c.author;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(plugin->info_keys[i], c.keys[i]);
            EXPECT_EQ(plugin->info_values[i], c.values[i]);
        }
        plugin->close_song();
        EXPECT_EQ(plugin->info_count, 0);
        EXPECT_EQ(plugin->length, 0);
        EXPECT_EQ(plugin->subtunes, 0);
        if (!c.keys.empty()) {
            EXPECT_EQ(plugin->info_keys[0], "");
            EXPECT_EQ(plugin->info_values[0], "");
        }
    }
}

TEST_F(StSoundPlugin, LengthAndItsFallback)
{
    ASSERT_EQ(plugin->init_file(save("three.ym", long_tone(3)).c_str()), 0);
    EXPECT_EQ(plugin->length, 3000);
    Tune empty = long_tone(0);
    ASSERT_EQ(plugin->init_file(save("empty.ym", empty).c_str()), 0);
    EXPECT_EQ(plugin->length, 80000);
    // Half a millisecond of frames is still below one.
    Tune fast = long_tone(0);
    fast.rate = 4000;
    fast.frames.assign(1, ymwriter::tone_frame(0, 100, 15));
    ASSERT_EQ(plugin->init_file(save("fast.ym", fast).c_str()), 0);
    EXPECT_EQ(plugin->length, 80000);
}

TEST_F(StSoundPlugin, FillsWriteHalfTheBytesInSamples)
{
    std::string path = save("fill.ym", long_tone(2));
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    std::vector<uint8_t> buffer(8192 + 64, 0xAA);
    EXPECT_EQ(plugin->fill_buffer(buffer.data(), 8192), 8192);
    for (size_t i = 8192; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xAA) << i;

    // The same 4096 samples as the library gives for one call of 4096.
    YMMUSIC* music = ymMusicCreate();
    ASSERT_TRUE(ymMusicLoad(music, path.c_str()));
    ymMusicPlay(music);
    std::vector<int16_t> direct(4096);
    ymMusicCompute(music, direct.data(), 4096);
    EXPECT_EQ(ymMusicGetPos(music), 93u);
    ymMusicDestroy(music);
    EXPECT_EQ(memcmp(buffer.data(), direct.data(), 8192), 0);

    // Fills go on after the song's end (the player ends it at its length).
    play_ms(3000);
    std::vector<uint8_t> large(32768);
    EXPECT_EQ(plugin->fill_buffer(large.data(), 32768), 32768);
}

TEST_F(StSoundPlugin, SeeksReturnTheTimeMoved)
{
    ASSERT_EQ(plugin->init_file(save("seek.ym", long_tone(60)).c_str()), 0);
    // From 0: +30000 lands on 30000.
    EXPECT_EQ(plugin->set_position(30000, 0), 30000);
    EXPECT_EQ(plugin->set_position(10000, 0), 10000);   // 30000 -> 40000
    EXPECT_EQ(plugin->set_position(-36000, 0), -36000); // 40000 -> 4000
    EXPECT_EQ(plugin->set_position(-10000, 0), -4000);  // stops at the start
    EXPECT_EQ(plugin->set_position(-10000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 0), 0);
    play_ms(1000);                                       // about 1021 ms of whole fills
    int moved = plugin->set_position(59000, 0);          // past the end: back to the start
    EXPECT_LT(moved, -1000);
    EXPECT_GT(moved, -1100);
    EXPECT_EQ(plugin->set_position(2000, 0), 2000);
}

TEST_F(StSoundPlugin, PlaysThePackedCopyAsThePlainFile)
{
    std::vector<std::vector<uint8_t>> outputs;
    for (const char* name : {"tone.ym", "tone_lh5.ym"}) {
        ASSERT_EQ(plugin->init_file(fixture(name).c_str()), 0) << name;
        EXPECT_EQ(plugin->length, 2000);
        ASSERT_EQ(plugin->info_count, 2);
        EXPECT_EQ(plugin->info_values[0], "Tone");
        EXPECT_EQ(plugin->info_values[1], "Velmora");
        std::vector<uint8_t> out(8192 * 4);
        plugin->fill_buffer(out.data(), int(out.size()));
        outputs.push_back(out);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST_F(StSoundPlugin, StartingAgainReplacesTheSong)
{
    std::string a = save("a.ym", long_tone(2));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(plugin->init_file(a.c_str()), 0);
    std::vector<uint8_t> buffer(8192);
    EXPECT_EQ(plugin->fill_buffer(buffer.data(), 8192), 8192);
    std::vector<int16_t> samples(4096);
    memcpy(samples.data(), buffer.data(), 8192);
    EXPECT_NEAR(signal_measure::frequency(samples, kRate, 1000), 440.14, 2.0);
}

}  // namespace
}  // namespace ymtest
