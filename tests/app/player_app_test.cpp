#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/key_action.h"
#include "app/player_app.h"
#include "app_environment.h"
#include "delete_app.h"
#include "hw/busy.h"
#include "lists/file_list.h"
#include "lists/play_list.h"
#include "player/music_player.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/song_info_pane.h"

namespace {

using app_test::fake_log;
using app_test::work_path;
using app_test::write_file;

class PlayerAppKeys : public ::testing::Test {
  protected:
    void SetUp() override { app_test::reset_app(); }

    // Adds songs a.fake, b.fake, ... to the play list.
    void AddSongs(int n)
    {
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string(1, static_cast<char>('a' + i)) + ".fake";
            write_file("music/" + name, "song");
            // The size 4 is the length of "song". The first -1 stands where an archive member's
            // index would go, as these are plain files.
            the_app->playlist->Add(name, 4, "music/" + name, -1, -1, -1);
        }
    }
    std::string LastStarted() const
    {
        // Gives empty text when nothing has been started, so a comparison fails cleanly instead of
        // reading from an empty list.
        return fake_log().started.empty() ? "" : fake_log().started.back();
    }
};

// SHUFFLE=1 in ".settings" shuffles the play list the new application fills.
TEST(PlayerAppSettings, RestoredShuffleShufflesThePlayList)
{
    write_file(".settings", "SHUFFLE=1\n");
    PlayerApp* app = new PlayerApp(nullptr, {});
    EXPECT_TRUE(app->shuffle);
    EXPECT_TRUE(app->led_pane->IsLit(kLedShuffle));
    PlayList* list = app->playlist;
    EXPECT_TRUE(list->shuffle);
    const int rows = 20;
    for (int i = 0; i < rows; ++i)
        list->Add("song.fake", 1, "music/song.fake", -1, -1, -1);
    std::vector<int> played, in_order;
    for (int i = 0; i < rows; ++i) {
        list->Next(true);
        played.push_back(list->GetCurrent());
        in_order.push_back(i);
    }
    EXPECT_NE(played, in_order);
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, in_order);

    PlayerApp* shared = the_app;
    the_app = app;
    app_test::delete_app();
    the_app = shared;
    write_file(".settings", "SHUFFLE=0\n");
}

TEST_F(PlayerAppKeys, Volume)
{
    struct Case {
        int start, action, volume, lit_cells;
    };
    // Volume moves by 1 and stops at 0 and 50. The bar lights one cell for each full five: 9
    // lights one, 24 lights four and 50 lights all ten.
    const Case cases[] = {
        {8, kVolumeUp, 9, 1},   {49, kVolumeUp, 50, 10}, {50, kVolumeUp, 50, 10},
        {1, kVolumeDown, 0, 0}, {0, kVolumeDown, 0, 0},  {25, kVolumeDown, 24, 4},
    };
    for (const Case& c : cases) {
        the_app->player->SetVolume(c.start);
        the_app->HandleKey(c.action);
        EXPECT_EQ(the_app->player->volume, c.volume) << c.start;
        // The volume bar: cells from the LED id on.
        for (int cell = 0; cell < 10; ++cell)
            EXPECT_EQ(the_app->led_pane->IsLit(kLedVolume + cell), cell < c.lit_cells)
                << c.start << " cell " << cell;
    }
}

int lit_cells(int first, int cells)
{
    int lit = 0;
    for (int cell = 0; cell < cells; ++cell)
        lit += the_app->led_pane->IsLit(first + cell);
    return lit;
}

bool spectrum_is_empty()
{
    for (int16_t v : the_app->equalizer->spectrum)
        if (v != 0)
            return false;
    return true;
}

// The level bars show each side's mean level / 512; the spectrum is fed the
// mean of the two sides (opposite sides cancel out).
TEST_F(PlayerAppKeys, MetersShowLevelsAndFeedTheMonoSpectrum)
{
    struct Case {
        int16_t left, right;
        int left_cells, right_cells;
        bool spectrum;
    };
    const Case cases[] = {
        {3000, -6000, 5, 11, true}, {5000, -5000, 9, 9, false}, {7000, 7000, 12, 12, true},
        {511, 1024, 0, 2, true},    {0, 0, 0, 0, false},
    };
    the_app->player->SetVolume(MusicPlayer::kMaxVolume); // full scale
    AddSongs(1);
    for (const Case& c : cases) {
        fake_log().left = c.left;
        fake_log().right = c.right;
        the_app->HandleKey(kNext);
        ASSERT_TRUE(the_app->song_loaded);
        the_app->equalizer->Clear();
        the_app->UpdateMeters();
        EXPECT_EQ(lit_cells(kLedLeftLevel, 12), c.left_cells) << c.left;
        EXPECT_EQ(lit_cells(kLedRightLevel, 12), c.right_cells) << c.right;
        EXPECT_EQ(!spectrum_is_empty(), c.spectrum) << c.left << " " << c.right;
    }
}

// With the clock above 384 MHz Draw leaves meters and spectrum alone.
TEST_F(PlayerAppKeys, NoMetersWithAFastClock)
{
    the_app->player->SetVolume(MusicPlayer::kMaxVolume);
    AddSongs(1);
    fake_log().left = fake_log().right = 4000;
    the_app->HandleKey(kNext);
    ASSERT_TRUE(the_app->song_loaded);
    the_app->equalizer->Clear();
    the_app->led_pane->Set(kLedLeftLevel, 0);
    the_app->player->fast_clock = true;
    the_app->Draw();
    EXPECT_EQ(lit_cells(kLedLeftLevel, 12), 0);
    EXPECT_TRUE(spectrum_is_empty());
    the_app->player->fast_clock = false;
    the_app->Draw();
    EXPECT_EQ(lit_cells(kLedLeftLevel, 12), 7);
    EXPECT_FALSE(spectrum_is_empty());
}

// The play icon follows a successful start and blinks 15 redraws off, 15 on
// while paused.
TEST_F(PlayerAppKeys, DrawShowsThePlayIconAndBlinksItWhilePaused)
{
    the_app->Draw();
    EXPECT_FALSE(the_app->led_pane->IsLit(kLedPlaying));
    AddSongs(1);
    the_app->HandleKey(kNext);
    the_app->Draw();
    EXPECT_TRUE(the_app->led_pane->IsLit(kLedPlaying));
    the_app->HandleKey(kPause);
    std::vector<bool> shown;
    for (int i = 0; i < 45; ++i) {
        the_app->Draw();
        shown.push_back(the_app->led_pane->IsLit(kLedPlaying));
    }
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(shown[i], (i / 15) % 2 == 1) << i;
    the_app->HandleKey(kPause);
    the_app->HandleKey(kNext);
    FileList bad(nullptr, nullptr, nullptr);
    bad.entries.push_back(FileEntry{"bad.fake", "bad.fake", 1, -1, -1, -1});
    the_app->PlaySong(&bad, 0);
    the_app->Draw();
    EXPECT_FALSE(the_app->led_pane->IsLit(kLedPlaying));
}

// The time LED shows the engine's position in whole seconds.
TEST_F(PlayerAppKeys, DrawShowsThePlayTime)
{
    AddSongs(1);
    the_app->HandleKey(kNext);
    ASSERT_TRUE(the_app->song_loaded);
    const int values_per_second = 44100 * 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (the_app->player->Status().position < values_per_second * 3 / 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    the_app->player->paused = true; // the position holds
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int seconds = static_cast<int>(the_app->player->Status().position / values_per_second);
    ASSERT_GE(seconds, 1);
    the_app->Draw();
    LedControl expected(nullptr, 0, 0, nullptr);
    expected.Set(kLedTime, seconds);
    for (int cell = kLedTime; cell < kLedSubtune; ++cell)
        EXPECT_EQ(the_app->led_pane->IsLit(cell), expected.IsLit(cell)) << cell;
    the_app->player->paused = false;
}

TEST_F(PlayerAppKeys, Blend)
{
    struct Case {
        int start, action, blend;
    };
    // A step is 20, cut off at 0 and 128: 120 goes to 128 and 10 goes to 0. The toggle turns a
    // value above 0 to 0, and 0 to the full 128.
    const Case cases[] = {
        {120, kBlendUp, 128}, {0, kBlendUp, 20},     {128, kBlendUp, 128},   {10, kBlendDown, 0},
        {60, kBlendDown, 40}, {60, kToggleBlend, 0}, {0, kToggleBlend, 128}, {128, kToggleBlend, 0},
    };
    for (const Case& c : cases) {
        the_app->player->SetBlend(c.start);
        the_app->HandleKey(c.action);
        EXPECT_EQ(the_app->player->blend, c.blend) << c.start << " action " << c.action;
    }
}

TEST_F(PlayerAppKeys, RepeatAndShuffleToggle)
{
    AddSongs(3);
    the_app->HandleKey(kRepeat);
    EXPECT_TRUE(the_app->repeat);
    EXPECT_TRUE(the_app->led_pane->IsLit(kLedRepeat));
    the_app->HandleKey(kRepeat);
    EXPECT_FALSE(the_app->repeat);
    EXPECT_FALSE(the_app->led_pane->IsLit(kLedRepeat));

    the_app->HandleKey(kShuffle);
    EXPECT_TRUE(the_app->shuffle);
    // The app and the play list each have a shuffle flag, and both have to change together. The
    // order must cover all three songs.
    EXPECT_TRUE(the_app->playlist->shuffle);
    EXPECT_TRUE(the_app->led_pane->IsLit(kLedShuffle));
    EXPECT_EQ(the_app->playlist->shuffle_order.size(), 3u);
    the_app->HandleKey(kShuffle);
    EXPECT_FALSE(the_app->shuffle);
    EXPECT_FALSE(the_app->playlist->shuffle);
}

TEST_F(PlayerAppKeys, NextAndPrevWrapAroundWhateverRepeatSays)
{
    AddSongs(3);
    struct Step {
        int action;
        const char* started;
        int current;
    };
    // With no current song the first kNext takes entry 0. After entry 2 it goes back to 0, and
    // kPrev from 0 goes to 2.
    const Step steps[] = {
        {kNext, "music/a.fake", 0}, {kNext, "music/b.fake", 1}, {kNext, "music/c.fake", 2},
        {kNext, "music/a.fake", 0}, {kPrev, "music/c.fake", 2}, {kPrev, "music/b.fake", 1},
    };
    for (const Step& s : steps) {
        the_app->HandleKey(s.action);
        EXPECT_EQ(LastStarted(), s.started);
        EXPECT_EQ(the_app->playlist->GetCurrent(), s.current);
        EXPECT_TRUE(the_app->song_loaded);
    }
}

TEST_F(PlayerAppKeys, NextWithEmptyPlayListDoesNothing)
{
    the_app->HandleKey(kNext);
    the_app->HandleKey(kPrev);
    // Both keys have to cope with a list that has no entry to select.
    EXPECT_TRUE(fake_log().started.empty());
}

TEST_F(PlayerAppKeys, PauseTogglesTheEngine)
{
    the_app->HandleKey(kPause);
    EXPECT_TRUE(the_app->player->paused);
    the_app->HandleKey(kPause);
    EXPECT_FALSE(the_app->player->paused);
}

TEST_F(PlayerAppKeys, FastForwardAndRewindStepSubtunes)
{
    AddSongs(1);
    the_app->HandleKey(kNext);
    // Subtune steps need a running song, so the test stops here if the start failed.
    ASSERT_TRUE(the_app->player->playing);
    the_app->HandleKey(kFastForward);
    EXPECT_EQ(the_app->player->Status().plugin_subtune, 1);
    the_app->HandleKey(kFastForward);
    // The fake's last subtune is 2. A further step stays there, so one kRewind is enough to reach
    // 1.
    the_app->HandleKey(kFastForward); // past the last: stays on it
    EXPECT_EQ(the_app->player->Status().plugin_subtune, 2);
    the_app->HandleKey(kRewind);
    EXPECT_EQ(the_app->player->Status().plugin_subtune, 1);
}

TEST_F(PlayerAppKeys, FailedStartIsShown)
{
    write_file("music/bad.fake", "x");
    the_app->playlist->Add("bad.fake", 1, "music/bad.fake", -1, -1, -1);
    the_app->HandleKey(kNext);
    EXPECT_FALSE(the_app->song_loaded);
    // The error takes the place of the song details: one row with its label and text, and a count
    // of 1 that hides older rows.
    EXPECT_EQ(the_app->info_pane->labels[0], "Error");
    EXPECT_EQ(the_app->info_pane->values[0], "Unplayable file");
    EXPECT_EQ(the_app->info_pane->count, 1);
}

// Before ending without a sound device the play list is saved as the first
// free playlist<n>.vpl of the music folder; an empty one writes nothing.
TEST_F(PlayerAppKeys, ThePlayListIsSavedAsTheFirstFreePlaylistFile)
{
    EXPECT_EQ(the_app->SavePlayList(), "");
    AddSongs(2);
    write_file("music/playlist1.vpl", "");
    const std::string saved = the_app->SavePlayList();
    EXPECT_EQ(saved, work_path() + "/music/playlist2.vpl");
    std::ifstream file(saved);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a.fake"), std::string::npos);
    EXPECT_NE(text.find("b.fake"), std::string::npos);
    remove(saved.c_str());
    remove("music/playlist1.vpl");
}

TEST_F(PlayerAppKeys, UpdateAdvancesOnlyWhileEntriesRemain)
{
    fake_log().song_length_ms = 100;
    AddSongs(2);
    // Nothing playing, REPEAT off: the automatic advance starts nothing.
    the_app->Update();
    EXPECT_TRUE(fake_log().started.empty());
    the_app->HandleKey(kNext);
    // Waits for the second song by calling Update every 10 ms and stops as soon as it has started.
    // The limit of 200 passes keeps a broken advance from hanging the test.
    for (int pass = 0; pass < 200 && fake_log().started.size() < 2; ++pass) {
        the_app->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(fake_log().started.size(), 2u);
    EXPECT_EQ(fake_log().started[0], "music/a.fake");
    EXPECT_EQ(fake_log().started[1], "music/b.fake");
    // After the last entry without REPEAT nothing more starts.
    for (int pass = 0; pass < 100; ++pass) {
        the_app->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A hundred passes last at least a second, ten times the length of a song, so a wrong extra
    // start would have shown. The play list then has no current entry.
    EXPECT_EQ(fake_log().started.size(), 2u);
    EXPECT_EQ(the_app->playlist->GetCurrent(), -1);
}

TEST_F(PlayerAppKeys, LongInformationValueScrolls)
{
    write_file("music/abcdefghijklmno.fake", "song"); // the fake's title: 20 characters
    the_app->playlist->Add("abcdefghijklmno.fake", 4, "music/abcdefghijklmno.fake", -1, -1, -1);
    the_app->HandleKey(kNext);
    ASSERT_TRUE(the_app->song_loaded);
    // Five calls read the information again, then the value moves one
    // character a call until its last 16 show, and starts over.
    const char* const shown[] = {
        "abcdefghijklmno.fake", "abcdefghijklmno.fake", "abcdefghijklmno.fake",
        "abcdefghijklmno.fake", "abcdefghijklmno.fake", "bcdefghijklmno.fake",
        "cdefghijklmno.fake",   "defghijklmno.fake",    "efghijklmno.fake",
        "abcdefghijklmno.fake", "bcdefghijklmno.fake",
    };
    for (const char* text : shown) {
        the_app->UpdateInfo();
        EXPECT_EQ(the_app->info_pane->values[0], text);
    }
    EXPECT_EQ(the_app->info_pane->labels[0], "Title");
}

TEST_F(PlayerAppKeys, PauseBlinksThePlayIcon)
{
    AddSongs(1);
    the_app->HandleKey(kNext);
    the_app->Draw();
    ASSERT_TRUE(the_app->led_pane->IsLit(kLedPlaying));
    the_app->HandleKey(kPause);
    for (int draw = 1; draw <= 31; ++draw) {
        the_app->Draw();
        EXPECT_EQ(the_app->led_pane->IsLit(kLedPlaying), draw > 15 && draw <= 30) << draw;
    }
    // Going on while the blink has the icon off lights it again.
    the_app->HandleKey(kPause);
    the_app->Draw();
    EXPECT_TRUE(the_app->led_pane->IsLit(kLedPlaying));
}

// A song that ends with nothing after it leaves no trace: play icon, subtune
// counter, information, level meters and spectrum go dark.
TEST_F(PlayerAppKeys, AnEndedSongLeavesNothingOnScreen)
{
    fake_log().song_length_ms = 100;
    fake_log().left = fake_log().right = 4000;
    the_app->player->SetVolume(MusicPlayer::kMaxVolume);
    AddSongs(1);
    the_app->HandleKey(kNext);
    ASSERT_TRUE(the_app->song_loaded);
    the_app->Update();
    the_app->Draw();
    ASSERT_TRUE(the_app->led_pane->IsLit(kLedPlaying));
    ASSERT_GT(lit_cells(kLedLeftLevel, 12), 0);
    ASSERT_GT(lit_cells(kLedSubtune, 30), 0);
    for (int pass = 0; pass < 300 && the_app->player->playing; ++pass)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(the_app->player->playing);
    the_app->Update();
    the_app->Draw();
    EXPECT_FALSE(the_app->song_loaded);
    EXPECT_FALSE(the_app->led_pane->IsLit(kLedPlaying));
    EXPECT_EQ(lit_cells(kLedSubtune, 30), 0);
    EXPECT_EQ(lit_cells(kLedSubtunes, 30), 0);
    EXPECT_EQ(lit_cells(kLedLeftLevel, 12), 0);
    EXPECT_EQ(lit_cells(kLedRightLevel, 12), 0);
    EXPECT_EQ(the_app->info_pane->count, 0);
    EXPECT_TRUE(spectrum_is_empty());
}

// A failed start leaves the counter dark instead of showing 00/00.
TEST_F(PlayerAppKeys, AFailedStartLeavesTheCounterDark)
{
    write_file("music/bad.fake", "x");
    the_app->playlist->Add("bad.fake", 1, "music/bad.fake", -1, -1, -1);
    the_app->HandleKey(kNext);
    EXPECT_EQ(lit_cells(kLedSubtune, 30), 0);
    EXPECT_EQ(lit_cells(kLedSubtunes, 30), 0);
}

TEST(Companion, NamesFollowTheMembersBaseName)
{
    struct Case {
        const char* member;
        const char* companion;
        const char* temp;
    };
    // Just an extension of the base name is replaced, so the dot in the folder "a.b" is left
    // alone. The temporary path drops the folders and turns the name to lower case, which makes
    // Song.KSS and song.kss share one path.
    const Case cases[] = {
        {"song.kss", "song.m3u", ".tmpsongs/tmp_song.m3u"},
        {"Song.KSS", "Song.m3u", ".tmpsongs/tmp_song.m3u"},
        {"games/Level One.ay", "games/Level One.m3u", ".tmpsongs/tmp_level one.m3u"},
        {"a.b/noext", "a.b/noext.m3u", ".tmpsongs/tmp_noext.m3u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(companion_member_name(c.member), c.companion);
        EXPECT_EQ(companion_temp_path(c.member), c.temp);
    }
    const std::string long_name = std::string(300, 'x') + ".hes";
    // A very long name must come through in full, with no cut at a fixed buffer size.
    EXPECT_EQ(companion_temp_path(long_name), ".tmpsongs/tmp_" + std::string(300, 'x') + ".m3u");
    // The extension is compared without regard to case, and formats outside this group, such as
    // nsf, get no companion.
    EXPECT_TRUE(wants_companion("a.KSS"));
    EXPECT_TRUE(wants_companion("a.ay"));
    EXPECT_TRUE(wants_companion("a.hes"));
    EXPECT_FALSE(wants_companion("a.nsf"));
}

// Adds an archive to the fixture, with a song and its companion in a folder and a second song that
// has none.
class ArchiveSongs : public PlayerAppKeys {
  protected:
    void SetUp() override
    {
        PlayerAppKeys::SetUp();
        write_file("zip_src/games/Song.KSS", "kss data");
        write_file("zip_src/games/Song.m3u", "Song.KSS::KSS,1,Title\n");
        write_file("zip_src/other.vgm", "vgm data");
        // The old archive is removed first because zip would add to an existing one. Members are
        // stored in the order given, so Song.KSS is number 0 and other.vgm number 2, which the
        // tests below rely on.
        ASSERT_EQ(app_test::shell("rm -f music/chips.zip && cd zip_src && zip -q -r -X "
                                  "../music/chips.zip games/Song.KSS games/Song.m3u other.vgm"),
                  0);
    }
};

TEST_F(ArchiveSongs, CompanionLiesBesideTheSongWhileItStarts)
{
    the_app->playlist->Add("Song.KSS", 8, "music/chips.zip", 0, -1, -1);
    the_app->HandleKey(kNext);
    ASSERT_EQ(fake_log().started.size(), 1u);
    // The member is unpacked to a temporary file with a lower case name, and the engine is given
    // that path, not the archive's.
    EXPECT_EQ(fake_log().started[0], ".tmpsongs/tmp_song.kss");
    // The fake notes during the start whether the companion is there, since checking afterwards
    // would be too late.
    EXPECT_TRUE(fake_log().companion_seen[0]);
    EXPECT_TRUE(the_app->song_loaded);
    EXPECT_NE(access(".tmpsongs/tmp_song.m3u", F_OK), 0); // removed after the start
}

TEST_F(ArchiveSongs, MemberWithoutCompanionPlays)
{
    // Size 8 is the length of "vgm data"; the size given here has to match what the member can
    // deliver.
    the_app->playlist->Add("other.vgm", 8, "music/chips.zip", 2, -1, -1);
    the_app->HandleKey(kNext);
    ASSERT_EQ(fake_log().started.size(), 1u);
    EXPECT_FALSE(fake_log().companion_seen[0]);
    EXPECT_TRUE(the_app->song_loaded);
}

TEST_F(ArchiveSongs, UnreadableMemberIsAFailedStart)
{
    struct Case {
        const char* path;
        int size, index;
    };
    const std::string bad = VELMORA_SOURCE_DIR "/tests/archive/fixtures/bad/";
    const std::string claims_2gb = bad + "claims_2gb.zip";
    const std::string over_cap = bad + "over_cap.7z";
    const Case cases[] = {
        {"music/chips.zip", 8, 7},             // no such member
        {"music/missing.zip", 8, 0},           // no archive
        {claims_2gb.c_str(), 0x7FFFFFFF, 0},   // claims 2 GiB, holds 16 bytes
        {over_cap.c_str(), 65 << 20, 0},       // more than a member may hold
    };
    for (const Case& c : cases) {
        the_app->playlist->Clear();
        the_app->playlist->Add("big.vgm", c.size, c.path, c.index, -1, -1);
        the_app->HandleKey(kNext);
        EXPECT_FALSE(the_app->song_loaded) << c.path << " " << c.index;
        EXPECT_TRUE(fake_log().started.empty()) << c.path << " " << c.index;
    }
}

// The row's size is not trusted: the member plays with the bytes it holds.
TEST_F(ArchiveSongs, TheMemberIsReadWhateverSizeTheRowStates)
{
    for (int size : {0, 3, 4000}) {
        fake_log() = {};
        the_app->playlist->Clear();
        the_app->playlist->Add("other.vgm", size, "music/chips.zip", 2, -1, -1);
        the_app->HandleKey(kNext);
        EXPECT_TRUE(the_app->song_loaded) << size;
        ASSERT_EQ(fake_log().started.size(), 1u) << size;
        std::ifstream copy(fake_log().started[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "vgm data") << size;
    }
}

// A track list too large to hold is left out; the song still starts.
TEST_F(ArchiveSongs, AnOversizedCompanionIsLeftOut)
{
    the_app->playlist->Add("song.kss", 8,
                           VELMORA_SOURCE_DIR "/tests/archive/fixtures/bad/companion_over_cap.7z",
                           0, -1, -1);
    testing::internal::CaptureStderr();
    the_app->HandleKey(kNext);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error: Archive member larger than 64 MB"), std::string::npos);
    ASSERT_EQ(fake_log().started.size(), 1u);
    EXPECT_FALSE(fake_log().companion_seen[0]);
    EXPECT_TRUE(the_app->song_loaded);
}

} // namespace

namespace {

TEST(BusyIndicator, LightsItsLed)
{
    // set_busy reaches the LED through the handler registered here.
    set_busy_handler(show_busy);
    set_busy(1);
    EXPECT_TRUE(the_app->led_pane->IsLit(kLedBusy));
    set_busy(0);
    EXPECT_FALSE(the_app->led_pane->IsLit(kLedBusy));
    // Takes the handler out again, so later calls to set_busy no longer touch the app's LED pane.
    set_busy_handler(nullptr);
}

} // namespace
