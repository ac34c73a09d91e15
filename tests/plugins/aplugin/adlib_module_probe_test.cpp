// AdLib captures and tracker modules in the playback engine: which plug-in
// plays an S3M, and where the engine ends each song.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "player/music_player.h"
#include "player/plugin_registry.h"
#include "plugins/aplugin/aplugin.h"
#include "plugins/modplugin/modplugin.h"
#include "tests/player/engine_fixture.h"

namespace {

const std::string kCaptures = VELMORA_SOURCE_DIR "/tests/plugins/aplugin/fixtures/";
const std::string kModules = VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/";

// adplug is asked before modplug; an S3M of samples has no AdLib voice, so
// adplug's start fails and modplug plays it.
TEST(Registry, S3mGoesToThePlugInThatPlaysIt)
{
    MusicPlayer player(false);
    const struct {
        std::string path;
        const char* plugin;
        const char* format;
    } cases[] = {
        {kModules + "tune.s3m", "modplug", "ScreamTracker"},
        {kModules + "adlib.s3m", "adplug", "Scream Tracker 3.20"},
        {kModules + "tune.it", "modplug", "ImpulseTracker"},
        {kCaptures + "tune2.dro", "adplug", "DOSBox Raw OPL v2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(player.PlaySong(c.path.c_str(), nullptr, -1, -1, -1));
        const SongStatus status = player.Status();
        EXPECT_EQ(status.plugin_name, c.plugin);
        ASSERT_EQ(status.info_count, 2);
        EXPECT_EQ(status.info_keys[1], "Format");
        EXPECT_EQ(status.info_values[1], c.format);
    }
}

// The AdLib formats that no plug-in before adplug takes are asked of adplug
// first; VGM stays with the game-music plug-in, which comes before it.
TEST(Registry, AdLibFormatsGoToTheFirstPlugInThatTakesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.mus", "adplug"}, {"a.ims", "adplug"}, {"a.mdi", "adplug"},   {"a.got", "adplug"},
        {"a.sop", "adplug"}, {"a.hsq", "adplug"}, {"a.sqx", "adplug"},   {"a.sdb", "adplug"},
        {"a.agd", "adplug"}, {"a.ha2", "adplug"}, {"a.rac", "adplug"},   {"a.bmf", "adplug"},
        {"a.vgm", "GME"},    {"a.vgz", "GME"},    {"a.mid", "Timidity"},
    };
    for (const auto& [name, expected] : cases) {
        const char* first = nullptr;
        for (PluginRegistration registration : default_plugin_registrations()) {
            Plugin* plugin = registration();
            if (plugin && plugin->can_handle(name)) {
                first = plugin->name;
                break;
            }
        }
        ASSERT_NE(first, nullptr) << name;
        EXPECT_STREQ(first, expected) << name;
    }
}

// Songs of each added format play through the whole registry in adplug.
TEST(Registry, AddedAdLibFormatsPlayInAdplug)
{
    MusicPlayer player(false);
    for (const char* file : {"tune.mus", "tune.mdi", "tune.got", "tune.rac"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(player.PlaySong((kCaptures + file).c_str(), nullptr, -1, -1, -1));
        EXPECT_EQ(player.Status().plugin_name, "adplug");
        EXPECT_NEAR(player.Status().length, 2000, 20);
    }
}

// The MIDI plug-in refuses a damaged .mid, which then falls through to
// AdPlug, whose length scan never ends on it: the start fails within the
// trial's budget and the next song plays.
TEST(Registry, DamagedMidiFailsInBoundedTimeAndTheNextSongPlays)
{
    MusicPlayer player(false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(player.PlaySong((kCaptures + "bad/hang.mid").c_str(), nullptr, -1, -1, -1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(player.PlaySong((kCaptures + "tune.imf").c_str(), nullptr, -1, -1, -1));
    EXPECT_EQ(player.Status().plugin_name, "adplug");
}

TEST_F(EngineTest, SongsEndAtTheirLength)
{
    const struct {
        std::string path;
        PluginRegistration plugin;
        int rate;
        int channels;
        int length_ms;
    } cases[] = {
        {kCaptures + "tune.imf", aplugin::get_plugin, 44100, 1, 2000},
        {kCaptures + "tune.raw", aplugin::get_plugin, 44100, 1, 2000},
        {kCaptures + "tune.dro", aplugin::get_plugin, 44100, 1, 2000},
        {kCaptures + "tune2.dro", aplugin::get_plugin, 44100, 1, 2000},
        {kCaptures + "fast.raw", aplugin::get_plugin, 44100, 1, 1000},
        {kModules + "tune.mod", modplugin::get_plugin, 44100, 2, 8000},  // rounded up by the library
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Start({c.plugin}, c.rate, c.channels);
        ASSERT_TRUE(player_->PlaySong(c.path.c_str(), nullptr, -1, -1, -1));
        const int length_ms = player_->Status().length;
        EXPECT_NEAR(length_ms, c.length_ms, 10);
        int callbacks = 0;
        while (player_->playing && callbacks < 1000) {
            Callback();
            callbacks++;
        }
        const int frame_bytes = 2 * c.channels;
        const int played_ms = int(int64_t(callbacks) * kChunk * 1000 / (c.rate * frame_bytes));
        // The last chunk may run past the end.
        EXPECT_GE(played_ms, length_ms - 10);
        EXPECT_LE(played_ms, length_ms + 1000 * kChunk / (c.rate * frame_bytes) + 10);
    }
}

// A module cannot seek: the fast-forward key leaves its position alone.
TEST_F(EngineTest, ModulesIgnoreSeeks)
{
    Start({modplugin::get_plugin});
    ASSERT_TRUE(player_->PlaySong((kModules + "tune.xm").c_str(), nullptr, -1, -1, -1));
    Callback();
    const int position = player_->Status().position;
    player_->SetTune(1);
    EXPECT_EQ(player_->Status().position, position);
}

// A capture seeks by silent replay: forward past its end ends it.
TEST_F(EngineTest, CaptureSeekMovesThePosition)
{
    Start({aplugin::get_plugin}, 44100, 1);
    ASSERT_TRUE(player_->PlaySong((kCaptures + "tune.imf").c_str(), nullptr, -1, -1, -1));
    Callback();
    const int position = player_->Status().position;
    player_->SetTune(-1);  // back to the start
    EXPECT_EQ(player_->Status().position, 0);
    player_->SetTune(1);  // ten seconds on, past the end
    EXPECT_GT(player_->Status().position, position);
    int callbacks = 0;
    while (player_->playing && callbacks < 10) {
        Callback();
        callbacks++;
    }
    EXPECT_FALSE(player_->playing);
}

}  // namespace
