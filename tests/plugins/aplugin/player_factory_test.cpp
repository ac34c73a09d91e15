#include "plugins/aplugin/player_factory.h"

#include <gtest/gtest.h>

#include <adplug/a2m.h>
#include <adplug/adplug.h>
#include <adplug/adtrack.h>
#include <adplug/bmf.h>
#include <adplug/cmf.h>
#include <adplug/cmfmcsop.h>
#include <adplug/dro.h>
#include <adplug/dro2.h>
#include <adplug/flash.h>
#include <adplug/fmc.h>
#include <adplug/got.h>
#include <adplug/herad.h>
#include <adplug/hybrid.h>
#include <adplug/hyp.h>
#include <adplug/imf.h>
#include <adplug/mdi.h>
#include <adplug/mid.h>
#include <adplug/mus.h>
#include <adplug/players.h>
#include <adplug/psi.h>
#include <adplug/rad2.h>
#include <adplug/rat.h>
#include <adplug/raw.h>
#include <adplug/s3m.h>
#include <adplug/silentopl.h>
#include <adplug/sng.h>
#include <adplug/sop.h>
#include <adplug/u6m.h>

#include <string>
#include <vector>

namespace {

using aplugin::PlayerRow;

// What the fake rows did, in order: "new 2", "load 2", "delete 2".
std::vector<std::string> events;
// Row number -> whether its player's load succeeds; row 3's factory makes none.
bool load_result[8];

class FakePlayer : public CPlayer {
public:
    FakePlayer(Copl* opl, int row) : CPlayer(opl), row_(row) { log("new"); }
    ~FakePlayer() override { log("delete"); }
    bool load(const std::string&, const CFileProvider&) override
    {
        log("load");
        return load_result[row_];
    }
    bool update() override { return false; }
    void rewind(int) override {}
    float getrefresh() override { return 70.0f; }
    std::string gettype() override { return "fake " + std::to_string(row_); }

private:
    void log(const char* what) { events.push_back(std::string(what) + " " + std::to_string(row_)); }
    int row_;
};

template <int row>
CPlayer* make_fake(Copl* opl)
{
    return row == 3 ? nullptr : new FakePlayer(opl, row);
}

const PlayerRow kFakeRows[] = {
    {make_fake<0>, "zero", ".sng\0"},
    {make_fake<1>, "one", ".aaa\0.sng\0"},
    {make_fake<2>, "two", ".bbb\0"},
    {make_fake<3>, "three (makes none)", ".bbb\0.ccc\0"},
    {make_fake<4>, "four", ".sng\0.bbb\0.ccc\0"},
    {nullptr, nullptr, nullptr},
};

TEST(PlayerFactory, WalksTheRowsThatTakeTheExtension)
{
    const struct {
        const char* file;
        std::vector<int> loads;  // rows whose load succeeds
        std::vector<std::string> events;
        const char* chosen;  // type of the player returned, or nullptr
    } cases[] = {
        {"a/song.sng", {0}, {"new 0", "load 0"}, "fake 0"},
        {"SONG.SNG", {4}, {"new 0", "load 0", "delete 0", "new 1", "load 1", "delete 1", "new 4", "load 4"},
         "fake 4"},
        {"song.sng", {}, {"new 0", "load 0", "delete 0", "new 1", "load 1", "delete 1", "new 4", "load 4",
                          "delete 4"}, nullptr},
        {"x.bbb", {2, 4}, {"new 2", "load 2"}, "fake 2"},
        {"x.ccc", {4}, {"new 4", "load 4"}, "fake 4"},  // row 3 makes no player
        {"x.ccc", {}, {"new 4", "load 4", "delete 4"}, nullptr},
        {"x.ddd", {0, 1, 2, 4}, {}, nullptr},
        {"sng", {0}, {}, nullptr},
        {"x.sng.zip", {0}, {}, nullptr},
    };
    CSilentopl opl;
    CProvider_Filesystem provider;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        events.clear();
        for (bool& result : load_result)
            result = false;
        for (int row : c.loads)
            load_result[row] = true;
        CPlayer* player = aplugin::create_player(c.file, &opl, provider, kFakeRows);
        EXPECT_EQ(events, c.events);
        if (c.chosen) {
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->gettype(), c.chosen);
        } else {
            EXPECT_EQ(player, nullptr);
        }
        delete player;
    }
}

TEST(PlayerFactory, ExtensionLists)
{
    EXPECT_STREQ(aplugin::get_extension(".imf\0.wlf\0.adlib\0", 0), ".imf");
    EXPECT_STREQ(aplugin::get_extension(".imf\0.wlf\0.adlib\0", 2), ".adlib");
    EXPECT_EQ(aplugin::get_extension(".imf\0.wlf\0.adlib\0", 3), nullptr);
    EXPECT_EQ(aplugin::get_extension("", 0), nullptr);
}

using Factory = CPlayer* (*)(Copl*);

std::vector<Factory> rows_taking(const std::string& file)
{
    std::vector<Factory> factories;
    for (const PlayerRow* row = aplugin::kPlayerTable; row->factory; row++)
        if (aplugin::row_takes(*row, file))
            factories.push_back(row->factory);
    return factories;
}

TEST(PlayerFactory, TableOrder)
{
    int rows = 0;
    for (const PlayerRow* row = aplugin::kPlayerTable; row->factory; row++)
        rows++;
    EXPECT_EQ(rows, 46);
    const struct {
        const char* file;
        std::vector<Factory> factories;
    } cases[] = {
        {"x.SNG", {CsngPlayer::factory, CadtrackLoader::factory, CfmcLoader::factory}},
        {"x.xad",
         {CxadbmfPlayer::factory, CxadflashPlayer::factory, CxadhybridPlayer::factory,
          CxadhypPlayer::factory, CxadpsiPlayer::factory, CxadratPlayer::factory}},
        {"x.adlib", {CimfPlayer::factory}},
        {"x.wlf", {CimfPlayer::factory}},
        {"x.m", {Cu6mPlayer::factory}},
        {"x.mid", {CmidPlayer::factory}},
        {"x.laa", {CmidPlayer::factory}},
        {"x.cmf", {CcmfPlayer::factory, CcmfmacsoperaPlayer::factory}},
        {"x.midi", {}},
        {"x.xms", {}},
        {"x.rad", {Crad2Player::factory}},
        {"x.dro", {CdroPlayer::factory, Cdro2Player::factory}},
        {"x.s3m", {Cs3mPlayer::factory}},
        {"x.a2m", {Ca2mLoader::factory}},
        {"x.mod", {}},
        {"x.mus", {CmusPlayer::factory}},
        {"x.ims", {CmusPlayer::factory}},
        {"x.mdi", {CmdiPlayer::factory}},
        {"x.got", {CgotPlayer::factory}},
        {"x.sop", {CsopPlayer::factory}},
        {"x.HSQ", {CheradPlayer::factory}},
        {"x.ha2", {CheradPlayer::factory}},
        {"x.rac", {CrawPlayer::factory}},
        {"x.bmf", {CxadbmfPlayer::factory}},
        {"x.vgm", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows_taking(c.file), c.factories) << c.file;
}

// The library's own list says which players Debian's AdPlug tries on each
// extension, and in which order: every extension of the table goes to those.
TEST(PlayerFactory, EachExtensionGoesToThePlayersTheLibraryTriesOnIt)
{
    for (const PlayerRow* row = aplugin::kPlayerTable; row->factory; row++) {
        for (int n = 0; const char* extension = aplugin::get_extension(row->extensions, n); n++) {
            std::vector<Factory> library;
            for (const CPlayerDesc* desc : CAdPlug::players)
                for (unsigned i = 0; const char* theirs = desc->get_extension(i); i++)
                    if (std::string(theirs) == extension)
                        library.push_back(desc->factory);
            EXPECT_EQ(rows_taking(std::string("x") + extension), library) << extension;
        }
    }
}

// Every extension of the library's list is in the table but those of its VGM
// player: the game-music plug-in, tried before this one, takes .vgm and .vgz.
TEST(PlayerFactory, TableHasEveryExtensionTheLibraryPlays)
{
    for (const CPlayerDesc* desc : CAdPlug::players)
        for (unsigned i = 0; const char* extension = desc->get_extension(i); i++) {
            const bool game_music =
                std::string(extension) == ".vgm" || std::string(extension) == ".vgz";
            EXPECT_EQ(rows_taking(std::string("x") + extension).empty(), game_music) << extension;
        }
}

}  // namespace
