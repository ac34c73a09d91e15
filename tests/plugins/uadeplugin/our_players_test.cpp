// Our C players through the registered plug-in: files named as collections
// name them find their player by prefix, extension or content, play and end;
// damaged ones are refused by the player's check with a log line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uadeplugin.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

class OurPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path run = fs::path(VELMORA_BUILD_DIR) / "run";
        if (!fs::exists(run / "players" / "SoundMon") || !fs::exists(run / "players" / "Hippel"))
            GTEST_SKIP() << "no players built in " << run;
        ASSERT_EQ(chdir(run.c_str()), 0);
        plugin = uadeplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
        folder = fs::temp_directory_path() / ("velmora_players_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (plugin)
            plugin->close_song();
        fs::remove_all(folder);
    }

    // The fixture under a new name in the test's folder.
    std::string copy(const char* fixture, const std::string& name)
    {
        const fs::path to = folder / name;
        fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "tests/tools/amiga/fixtures" / fixture, to,
                      fs::copy_options::overwrite_existing);
        return to.string();
    }

    // Seconds of sound until the song ends (or the limit). The reader is not
    // paced like an audio device: while the machine starts the hand-off
    // answers at once with silent blocks, which are left out.
    double play_seconds(double limit)
    {
        std::vector<uint8_t> buffer(uadeplugin::kSoundBlockBytes);
        size_t sounding = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sounding < size_t(limit * kRate) && std::chrono::steady_clock::now() < give_up) {
            const int got = plugin->fill_buffer(buffer.data(), int(buffer.size()));
            if (got <= 0)
                break;
            for (int i = 0; i + 3 < got; i += 4)
                if (buffer[size_t(i)] | buffer[size_t(i) + 1] | buffer[size_t(i) + 2] | buffer[size_t(i) + 3])
                    sounding++;
        }
        return double(sounding) / kRate;
    }

    std::string player() const
    {
        for (int i = 0; i < plugin->info_count; i++)
            if (plugin->info_keys[i] == "Player")
                return plugin->info_values[i];
        return "";
    }

    Plugin* plugin = nullptr;
    fs::path folder;
};

TEST_F(OurPlayers, NamesFindThePlayerThatPlaysAndEnds)
{
    const struct {
        const char* fixture;
        const char* name;
        const char* player;
        int subtunes;
        double seconds;  // of sound before the end
    } cases[] = {
        {"BP3.effects", "BP3.effects", "SoundMon", 1, 3.2},
        {"BP.repeats", "BP.repeats", "SoundMon", 1, 9.5},
        {"BP3.effects", "effects.bp", "SoundMon", 1, 3.2},
        {"BP.repeats", "repeats.soundmon", "SoundMon", 1, 9.5},
        {"BP3.effects", "unnamed", "SoundMon", 1, 3.2},         // by content
        {"HIP.effects", "HIP.effects", "Hippel", 2, 6.4},  // both subsongs
        {"HIPC.effects", "HIPC.effects", "Hippel", 1, 2.8},
        {"HIPC.effects", "COSO.effects", "Hippel", 1, 2.8},
        {"HIP.effects", "effects.hip", "Hippel", 2, 6.4},
        {"HIPC.effects", "unnamed", "Hippel", 1, 2.8},          // by content
        {"HIPC.pack", "COSO.pack", "Hippel", 2, 5.6},           // two songs one after the other
        {"HIPC.seven", "HIP7.seven", "Hippel", 2, 3.84},        // seven voices
        {"HIPC.seven", "seven.s7g", "Hippel", 2, 3.84},
        {"SA.effects", "SA.effects", "SonicArranger", 2, 3.56},  // both subsongs
        {"SA.effects", "effects.sa", "SonicArranger", 2, 3.56},
        {"SA.effects", "unnamed", "SonicArranger", 2, 3.56},   // by content
    };
    for (const auto& c : cases) {
        ASSERT_EQ(plugin->init_file(copy(c.fixture, c.name).c_str()), 0) << c.name;
        EXPECT_EQ(player(), c.player) << c.name;
        EXPECT_NEAR(play_seconds(30), c.seconds, 0.3) << c.name;
        EXPECT_EQ(plugin->subtunes, c.subtunes) << c.name;
        plugin->close_song();
    }
}

TEST_F(OurPlayers, DamagedSongsAreRefusedWithALogLine)
{
    for (const auto& [fixture, name, cut] : {std::tuple{"BP3.effects", "BP3.cut", 600},
                                             std::tuple{"HIP.effects", "HIP.cut", 1000},
                                             std::tuple{"HIPC.effects", "HIPC.cut", 180},
                                             std::tuple{"SA.effects", "SA.cut", 1500}}) {
        const std::string path = copy(fixture, name);
        fs::resize_file(path, uintmax_t(cut));
        testing::internal::CaptureStderr();
        ASSERT_EQ(plugin->init_file(path.c_str()), 0) << name;
        EXPECT_LT(play_seconds(5), 0.01) << name;
        plugin->close_song();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("module check failed"), std::string::npos) << name << ": " << log;
    }
}

// A real module, when VELMORA_AMIGA_TUNES names a folder that holds it: one
// subsong, 55 positions of 16 rows at speed 6 and 50 Hz (105.6 s), then the end.
TEST_F(OurPlayers, RealSonicArrangerModuleEnds)
{
    const char* tunes = std::getenv("VELMORA_AMIGA_TUNES");
    const std::string path = std::string(tunes ? tunes : "") + "/SA.ChickenSoup";
    if (!tunes || !fs::exists(path))
        GTEST_SKIP() << "no " << path;
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    EXPECT_EQ(player(), "SonicArranger");
    EXPECT_EQ(plugin->subtunes, 1);
    EXPECT_NEAR(play_seconds(200), 105.6, 0.5);
}

}  // namespace
