// "eagleplayer.conf" lookups over small configuration texts.
#include "plugins/uadeplugin/eagleplayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace uadeplugin;

std::string write_conf(const std::string& text)
{
    const std::string path = "eagleplayer-" + std::to_string(getpid()) + ".conf";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> options_of(const EpOptions& options)
{
    std::vector<std::string> texts;
    for (int at = 0; at < options.used; at += int(texts.back().size()) + 1)
        texts.emplace_back(options.texts + at);
    return texts;
}

TEST(Eagleplayer, LookupsByPrefixList)
{
    const std::string conf = write_conf(
        "# players\n"
        "\n"
        "AHX prefixes=ahx,thx\n"
        "PTK-Prowiz prefixes=mod,MOD_DOC,mod15 speed_hack ignore_player_check epopt=type:pt epopt=\n"
        "Hidden comment: prefixes=hid\n"
        "Later prefixes=mod,late broken_song_end\n"
        "custom prefixes=cus,cust detect_format_by_name a500 bogus_word\n");
    const struct {
        const char* name;
        const char* player;  // NULL: no line names it
        int flags;
    } cases[] = {
        {"ahx", "AHX", 0},
        {"THX", "AHX", 0},
        {"mod", "PTK-Prowiz", kFlagSpeedHack | kFlagIgnorePlayerCheck},
        {"mod_doc", "PTK-Prowiz", kFlagSpeedHack | kFlagIgnorePlayerCheck},
        {"mo", nullptr, 0},          // entries match whole
        {"AHX", "AHX", 0},           // the player's name matches only through its list
        {"PTK-Prowiz", nullptr, 0},
        {"hid", nullptr, 0},         // hidden behind comment:
        {"late", "Later", kFlagBrokenSongEnd},
        {"cust", "custom", kFlagDetectFormatByName | kFlagA500},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        int flags = -1;
        EpOptions options;
        const auto player = uade_get_eagleplayer(c.name, conf.c_str(), &flags, &options);
        if (!c.player) {
            EXPECT_FALSE(player) << c.name;
            EXPECT_EQ(flags, -1) << c.name;  // untouched
            continue;
        }
        ASSERT_TRUE(player) << c.name;
        EXPECT_EQ(*player, c.player) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
    int flags = 0;
    EpOptions options;
    uade_get_eagleplayer("mod", conf.c_str(), &flags, &options);
    EXPECT_EQ(options_of(options), (std::vector<std::string>{"type:pt", ""}));
    EXPECT_FALSE(uade_get_eagleplayer("mod", "missing.conf", &flags, &options));
    std::remove(conf.c_str());
}

// The shipped configuration: the names collections give our players'
// files, and the formats the content detection names for them.
TEST(Eagleplayer, ShippedConfigurationFindsOurPlayers)
{
    struct Names {
        const char* player;
        std::vector<const char*> names;
    };
    const Names table[] = {
        {"FutureComposer", {"FC", "fc", "FC13", "FC14", "SMOD", "smod", "fc3", "fc4"}},
        {"SidMon2", {"SID2", "sid2", "SD2", "sd2", "SID"}},
        {"DeltaMusic2", {"DM2", "dm2", "DLM2", "dlm2"}},
        {"DigitalMugician", {"DMU", "dmu", "MUG", "mug", "MUG2", "mug2"}},
        {"TFMX", {"mdat", "MDAT", "tfx", "TFMX1.5", "TFMX7V", "TFHD1.5", "TFHDPro", "TFHD7V"}},
    };
    const std::string conf = VELMORA_SOURCE_DIR "/data/eagleplayer.conf";
    for (const Names& row : table) {
        for (const char* name : row.names) {
            int flags = 0;
            EpOptions options;
            EXPECT_EQ(uade_get_eagleplayer(name, conf.c_str(), &flags, &options).value_or("none"), row.player)
                << name;
        }
    }
}

// The tracker players' names and the content detection's; Game Music
// Creator files have no tag, so their name decides.
TEST(Eagleplayer, ShippedConfigurationFindsTrackerPlayers)
{
    const std::string conf = VELMORA_SOURCE_DIR "/data/eagleplayer.conf";
    const struct {
        const char* name;
        const char* player;
        int flags;
    } cases[] = {
        {"SFX", "SoundFX", 0},          {"sfx", "SoundFX", 0},
        {"SFX13", "SoundFX", 0},        {"SFX20", "SoundFX", 0},
        {"GMC", "GameMusicCreator", kFlagDetectFormatByName},
        {"OKT", "Oktalyzer", 0},        {"okt", "Oktalyzer", 0},
    };
    for (const auto& c : cases) {
        int flags = -1;
        EpOptions options;
        EXPECT_EQ(uade_get_eagleplayer(c.name, conf.c_str(), &flags, &options).value_or("none"), c.player)
            << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

TEST(Eagleplayer, LongLinesAndOptionOverflow)
{
    // The rest of a line beyond 1023 characters is read as a line of its own.
    const std::string conf = write_conf("First " + std::string(1017, 'x') + " Second prefixes=two\n" +
                                        std::string(200, 'P') + " prefixes=long\n");
    int flags = 0;
    EpOptions options;
    const auto second = uade_get_eagleplayer("two", conf.c_str(), &flags, &options);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "Second");
    // A player name too long for the loader is no player.
    EXPECT_FALSE(uade_get_eagleplayer("long", conf.c_str(), &flags, &options));
    std::remove(conf.c_str());

    EpOptions buffer;
    uade_add_ep_option(&buffer, std::string(250, 'a'));
    uade_add_ep_option(&buffer, "toolong");  // 251 + 8 > 256: dropped
    uade_add_ep_option(&buffer, "ok");       // 251 + 3 fits
    EXPECT_EQ(buffer.used, 254);
    EXPECT_EQ(options_of(buffer).back(), "ok");
}

}  // namespace
