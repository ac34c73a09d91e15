#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_action.h"
#include "app/player_app.h"
#include "app_environment.h"
#include "lists/file_list.h"
#include "lists/m3u_play_list.h"
#include "lists/play_list.h"
#include "lists/save_list.h"
#include "lists/zip_file_list.h"
#include "states/browser_state.h"
#include "states/play_list_state.h"
#include "states/save_state.h"
#include "ui/list_pane.h"

namespace {

using app_test::fake_log;
using app_test::shell;
using app_test::work_path;
using app_test::write_file;

// music/: Album/ (one.fake, two.fake), set.zip (top.fake, sub/deep.fake),
// y.zip/ (a folder), list.m3u, bad.fake, song1.fake, song2.fake, notes.txt.
class States : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Removes the trees of the previous test first, since tests add files such as broken.zip
        // and playlist1.vpl that would change the listings.
        shell("rm -rf music zip_src saved && mkdir -p music saved");
        for (const char* f :
             {"music/Album/one.fake", "music/Album/two.fake", "music/y.zip/inner.fake",
              "music/bad.fake", "music/song1.fake", "music/song2.fake", "music/notes.txt",
              "zip_src/top.fake", "zip_src/sub/deep.fake"})
            write_file(f, std::string("data of ") + f);
        // The paths are relative to the playlist's own folder, and missing.fake has no file, so
        // only two of the three lines can become rows.
        write_file("music/list.m3u", "Album/one.fake\nmissing.fake\nAlbum/two.fake\n");
        // The order of the names fixes the member indices: top.fake is 0 and sub/deep.fake is 1.
        // With -D no entry for the folder sub is stored, which would shift them.
        ASSERT_EQ(shell("cd zip_src && zip -q -X -D ../music/set.zip top.fake sub/deep.fake"), 0);
        app_test::reset_app();
        browser_state.Enter();
        // Leave any archive a previous test opened.
        for (int i = 0; i < 4 && browser_state.shown_list() != the_app->file_list; ++i)
            browser_state.HandleKey(kBack);
        the_app->file_list->directory = work_path() + "/music";
        the_app->file_list->SetDirectory(work_path() + "/music");
        // Entered again because the first Enter came before the directory was set; the pane must
        // now show music/.
        browser_state.Enter();
    }

    // The list on screen, whichever state put it there. browser_state.shown_list() is the
    // browser's own choice, and some tests check that the two agree.
    IFileList* Shown() const { return the_app->list_pane->list; }
    int Cursor() const { return Shown()->cursor; }
    // Puts the browser's cursor on the row called name.
    void Select(const std::string& name)
    {
        // Searches the browser's list rather than the pane's, and takes the first row with that
        // name.
        IFileList* list = browser_state.shown_list();
        for (int i = 0; i < list->GetCount(); ++i) {
            if (name == list->GetName(i)) {
                list->cursor = i;
                return;
            }
        }
        // FAIL returns only from this helper; the calling test runs on with the cursor where it
        // was.
        FAIL() << "no row " << name;
    }
    // Copies the names into strings, so that one comparison covers the row count, the order and
    // the text.
    std::vector<std::string> Names(const IFileList* list) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list->GetCount(); ++i)
            names.push_back(list->GetName(i));
        return names;
    }
};

TEST_F(States, BrowserListsFoldersArchivesPlaylistsThenSongs)
{
    // Folders and archives sort together by name, which puts set.zip before the folder y.zip.
    // notes.txt is not playable and gets no row.
    EXPECT_EQ(Names(the_app->file_list),
              (std::vector<std::string>{"Album", "set.zip", "y.zip", "list.m3u", "bad.fake",
                                        "song1.fake", "song2.fake"}));
}

TEST_F(States, EnterFolderAndBack)
{
    Select("Album");
    browser_state.HandleKey(kEnter);
    EXPECT_EQ(Names(Shown()), (std::vector<std::string>{"one.fake", "two.fake"}));
    EXPECT_EQ(Cursor(), 0);
    const std::string folder = work_path() + "/music/Album";
    // A title holds at most 35 characters: a longer path keeps its last 32 behind three dots. A
    // path of 40 characters loses its first 8. The working directory decides which case a run
    // meets.
    const std::string expected_title =
        folder.size() <= 35 ? folder : "..." + folder.substr(folder.size() - 32);
    EXPECT_EQ(browser_state.title(), expected_title);
    EXPECT_EQ(the_app->list_pane->title, expected_title);
    // Going back puts the cursor on the folder just left, not on the first row.
    browser_state.HandleKey(kBack);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "Album");
}

TEST_F(States, FolderNamedLikeArchiveIsEntered)
{
    // What counts is that y.zip is a directory on disk; the ending alone must not send it to the
    // archive reader.
    Select("y.zip");
    browser_state.HandleKey(kEnter);
    EXPECT_EQ(Names(Shown()), (std::vector<std::string>{"inner.fake"}));
}

TEST_F(States, ArchiveIsBrowsedLikeAFolder)
{
    Select("set.zip");
    browser_state.HandleKey(kEnter);
    ASSERT_NE(browser_state.shown_list(), the_app->file_list);
    EXPECT_EQ(Shown(), browser_state.shown_list());
    // The archive stores only the path sub/deep.fake, so the row "sub/" is derived from it. The
    // trailing slash marks it as a folder.
    EXPECT_EQ(Names(Shown()), (std::vector<std::string>{"sub/", "top.fake"}));
    // Only the ending is compared, here 9 characters, because the start depends on the working
    // directory and may be cut.
    EXPECT_EQ(browser_state.title().substr(browser_state.title().size() - 9), "/set.zip/");
    Select("sub/");
    browser_state.HandleKey(kEnter);
    EXPECT_EQ(Names(Shown()), (std::vector<std::string>{"deep.fake"}));
    EXPECT_EQ(browser_state.title().substr(browser_state.title().size() - 13), "/set.zip/sub/");

    // A member plays from memory through its temporary file.
    browser_state.HandleKey(kEnter);
    ASSERT_EQ(fake_log().started.size(), 1u);
    EXPECT_EQ(fake_log().started[0], ".tmpsongs/tmp_deep.fake");
    EXPECT_TRUE(the_app->song_loaded);

    // The first Back climbs from sub/ to the archive's root, the second leaves the archive for the
    // folder on disk. Each time the cursor returns to the row that was entered.
    browser_state.HandleKey(kBack);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "sub/");
    browser_state.HandleKey(kBack);
    EXPECT_EQ(browser_state.shown_list(), the_app->file_list);
    EXPECT_EQ(Shown(), the_app->file_list);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "set.zip");
}

TEST_F(States, DamagedArchiveKeepsTheFolder)
{
    write_file("music/broken.zip", "this is no zip archive");
    // The fixture listed the folder before broken.zip existed, so it must be read again for the
    // row to appear.
    the_app->file_list->SetDirectory(work_path() + "/music");
    Select("broken.zip");
    browser_state.HandleKey(kEnter);
    // A failed open must leave the file list in place with its cursor unmoved, instead of showing
    // an empty archive.
    EXPECT_EQ(browser_state.shown_list(), the_app->file_list);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "broken.zip");
}

TEST_F(States, EnterOnSongsPlaysThemOneAfterAnother)
{
    Select("bad.fake");
    browser_state.HandleKey(kEnter); // fails, the cursor still moves
    EXPECT_FALSE(the_app->song_loaded);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "song1.fake");
    browser_state.HandleKey(kEnter);
    browser_state.HandleKey(kEnter);
    browser_state.HandleKey(kEnter); // the last row: stays there
    // The failed attempt on bad.fake is logged too, as entry 0. song1 follows, then song2 twice,
    // because the cursor cannot move past the last row.
    ASSERT_EQ(fake_log().started.size(), 4u);
    EXPECT_EQ(fake_log().started[1], work_path() + "/music/song1.fake");
    EXPECT_EQ(fake_log().started[2], work_path() + "/music/song2.fake");
    EXPECT_EQ(fake_log().started[3], work_path() + "/music/song2.fake");
    // Playing from the browser leaves the playlist untouched.
    EXPECT_EQ(the_app->playlist->GetCount(), 0);
}

TEST_F(States, PlaylistRowReplacesOrAppends)
{
    // A row that list.m3u does not contain, so that replacing can be told from appending.
    the_app->playlist->Add("song1.fake", 10, work_path() + "/music/song1.fake", -1, -1, -1);
    Select("list.m3u");
    browser_state.HandleKey(kEnter);
    EXPECT_EQ(Names(the_app->playlist), (std::vector<std::string>{"one.fake", "two.fake"}));
    EXPECT_EQ(Shown(), the_app->file_list); // the browser stays
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "bad.fake");
    // Enter has moved the cursor on to bad.fake, so the playlist must be selected again.
    Select("list.m3u");
    browser_state.HandleKey(kPlaylistAdd);
    EXPECT_EQ(Names(the_app->playlist),
              (std::vector<std::string>{"one.fake", "two.fake", "one.fake", "two.fake"}));
    // "Album/one.fake" in the file has become a full path, joined to the folder that holds
    // list.m3u.
    EXPECT_EQ(the_app->playlist->GetPath(0), work_path() + "/music/Album/one.fake");
}

// A playlist that gives no entries (nothing playable, a file without
// entries, a playlist inside an archive) leaves the play list as it was.
TEST_F(States, APlaylistWithoutEntriesKeepsThePlayList)
{
    the_app->playlist->Add("song1.fake", 10, work_path() + "/music/song1.fake", -1, -1, -1);
    write_file("music/gone.m3u", "missing.fake\n");
    write_file("music/broken.pls", "[playlist]\nNumberOfEntries=0\n");
    write_file("zip_src/inner.m3u", "top.fake\n");
    ASSERT_EQ(shell("cd zip_src && zip -q -X ../music/lists.zip inner.m3u top.fake"), 0);
    the_app->file_list->SetDirectory(work_path() + "/music");
    const std::vector<std::string> kept = {"song1.fake"};
    for (const char* name : {"gone.m3u", "broken.pls"}) {
        Select(name);
        browser_state.HandleKey(kEnter);
        EXPECT_EQ(Names(the_app->playlist), kept) << name;
    }
    Select("lists.zip");
    browser_state.HandleKey(kEnter);
    Select("inner.m3u");
    browser_state.HandleKey(kEnter);
    EXPECT_EQ(Names(the_app->playlist), kept);
    browser_state.HandleKey(kBack);
}

TEST_F(States, PlaylistAddTakesPlayableRows)
{
    Select("Album");
    browser_state.HandleKey(kPlaylistAdd); // a folder: nothing, the cursor moves
    EXPECT_EQ(the_app->playlist->GetCount(), 0);
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "set.zip");
    Select("song2.fake");
    // Both values start at -1. One step makes them 5000 and 0, and adding the row must carry these
    // edits into the playlist.
    browser_state.HandleKey(kLengthUp);
    browser_state.HandleKey(kIncSubtune);
    browser_state.HandleKey(kPlaylistAdd);
    ASSERT_EQ(the_app->playlist->GetCount(), 1);
    EXPECT_EQ(the_app->playlist->GetLength(0), 5000);
    EXPECT_EQ(the_app->playlist->GetSubtune(0), 0);
    EXPECT_EQ(the_app->playlist->GetSize(0), 24);                     // "data of music/song2.fake"
    EXPECT_EQ(std::string(Shown()->GetName(Cursor())), "song2.fake"); // the last row
}

TEST_F(States, LengthAndSubtuneEdits)
{
    struct Case {
        int length_before;
        int action;
        int length_after;
    };
    // Lengths are milliseconds and move on a grid of 5000. Up goes to the next multiple above the
    // value. Down first drops to the multiple at or below it, then takes off 5000: 12300 becomes
    // 10000, then 5000. A result of zero or less becomes -1, as 9999 shows.
    const Case cases[] = {
        {-1, kLengthUp, 5000},      {5000, kLengthUp, 10000}, {0, kLengthUp, 5000},
        {12300, kLengthDown, 5000}, {9999, kLengthDown, -1},  {15000, kLengthDown, 10000},
        {-1, kLengthDown, -1},
    };
    Select("song1.fake");
    IFileList* list = Shown();
    const int row = Cursor();
    for (const Case& c : cases) {
        // SetLength takes no row and acts on the cursor's row, so the edit keys must not move the
        // cursor as adding does.
        list->SetLength(c.length_before);
        browser_state.HandleKey(c.action);
        EXPECT_EQ(list->GetLength(row), c.length_after) << c.length_before;
        EXPECT_EQ(Cursor(), row);
    }
    // Unlike the length cases these steps build on each other, starting from -1. The last one
    // shows that -1 is the lower limit.
    const int subtune_steps[][2] = {
        {kIncSubtune, 0}, {kIncSubtune, 1}, {kDecSubtune, 0}, {kDecSubtune, -1}, {kDecSubtune, -1}};
    for (const auto& step : subtune_steps) {
        browser_state.HandleKey(step[0]);
        EXPECT_EQ(list->GetSubtune(row), step[1]);
    }
    // Playlists and archives are not edited.
    for (const char* name : {"list.m3u", "set.zip"}) {
        Select(name);
        browser_state.HandleKey(kLengthUp);
        browser_state.HandleKey(kIncSubtune);
        EXPECT_EQ(Shown()->GetLength(Cursor()), -1) << name;
        EXPECT_EQ(Shown()->GetSubtune(Cursor()), -1) << name;
    }
}

TEST_F(States, LoadPlayListFindsArchiveMembers)
{
    const std::string zip = work_path() + "/music/set.zip";
    // Five entries, of which two can be kept: index 9 is beyond the archive's two members,
    // gone.zip does not exist, and notes.txt exists but is not playable. Index -1 marks a plain
    // file.
    write_file("saved/members.vpl", "Title  =Deep one\nFile   =" + zip +
                                        "\nIndex  =1\nLength =65\nSubtune=2\n"
                                        "Title  =No such member\nFile   =" +
                                        zip +
                                        "\nIndex  =9\nLength =0\nSubtune=-1\n"
                                        "Title  =No archive\nFile   =" +
                                        work_path() +
                                        "/music/gone.zip\nIndex  =0\n"
                                        "Length =0\nSubtune=-1\n"
                                        "Title  =Plain\nFile   =" +
                                        work_path() +
                                        "/music/song1.fake\nIndex  =-1\n"
                                        "Length =0\nSubtune=-1\n"
                                        "Title  =Not playable\nFile   =" +
                                        work_path() +
                                        "/music/notes.txt\nIndex  =-1\n"
                                        "Length =0\nSubtune=-1\n");
    browser_state.LoadPlayList(work_path() + "/saved/members.vpl");
    PlayList* list = the_app->playlist;
    // The rows take their names from the Title lines, not from the file or member names.
    ASSERT_EQ(Names(list), (std::vector<std::string>{"Deep one", "Plain"}));
    EXPECT_EQ(list->GetPath(0), zip);
    EXPECT_EQ(list->GetArchiveIndex(0), 1);
    // The size is that of the unpacked member, not of the archive: 8 characters of "data of " and
    // 21 of path.
    EXPECT_EQ(list->GetSize(0), 29); // "data of zip_src/sub/deep.fake"
    // The file holds seconds and the list milliseconds, so 65 becomes 65000.
    EXPECT_EQ(list->GetLength(0), 65000);
    EXPECT_EQ(list->GetSubtune(0), 2);
    EXPECT_EQ(list->GetSize(1), 24);
}

// Adds a playlist of three rows, the last of which fails to play, and enters the playlist screen.
class PlayListKeys : public States {
  protected:
    void SetUp() override
    {
        // Must run first: it resets the application whose playlist is filled next.
        States::SetUp();
        for (const char* name : {"song1.fake", "song2.fake", "bad.fake"})
            the_app->playlist->Add(name, 1, work_path() + "/music/" + name, -1, -1, -1);
        play_list_state.Enter();
    }
};

TEST_F(PlayListKeys, EnterShowsTheList)
{
    EXPECT_EQ(Shown(), the_app->playlist);
    EXPECT_EQ(the_app->list_pane->title, " PlayList");
}

TEST_F(PlayListKeys, EnterPlaysAndBackFindsThePlayingRow)
{
    the_app->playlist->cursor = 1;
    play_list_state.HandleKey(kEnter);
    EXPECT_EQ(the_app->playlist->GetCurrent(), 1);
    // Unlike in the browser, playing a row here leaves the cursor on it.
    EXPECT_EQ(Cursor(), 1);
    the_app->playlist->cursor = 2;
    play_list_state.HandleKey(kEnter); // bad.fake fails: the play position stays
    EXPECT_EQ(the_app->playlist->GetCurrent(), 1);
    the_app->playlist->cursor = 0;
    // Back does not leave the list; it moves the cursor from row 0 to the playing row 1.
    play_list_state.HandleKey(kBack);
    EXPECT_EQ(Cursor(), 1);
}

TEST_F(PlayListKeys, PlaylistAddPlaysTheRowNext)
{
    the_app->playlist->cursor = 2;
    // The move is relative to the playing row, so without one there is no target.
    play_list_state.HandleKey(kPlaylistAdd); // nothing plays: nothing moves
    EXPECT_EQ(Names(the_app->playlist),
              (std::vector<std::string>{"song1.fake", "song2.fake", "bad.fake"}));
    the_app->playlist->cursor = 0;
    play_list_state.HandleKey(kEnter);
    play_list_state.HandleKey(kPlaylistAdd); // the playing row itself: nothing
    the_app->playlist->cursor = 2;
    // Moves row 2 directly behind the playing row 0, and song2.fake slides down to make room. The
    // row is moved, not copied, and the play position stays 0.
    play_list_state.HandleKey(kPlaylistAdd);
    EXPECT_EQ(Names(the_app->playlist),
              (std::vector<std::string>{"song1.fake", "bad.fake", "song2.fake"}));
    EXPECT_EQ(the_app->playlist->GetCurrent(), 0);
}

TEST_F(PlayListKeys, DeleteAndEdits)
{
    the_app->playlist->cursor = 1;
    // From -1 the two steps give 5000 and 10000, the same grid as in the browser. The cursor stays
    // on row 1, so all the edits and the delete hit that row.
    play_list_state.HandleKey(kLengthUp);
    play_list_state.HandleKey(kLengthUp);
    play_list_state.HandleKey(kIncSubtune);
    EXPECT_EQ(the_app->playlist->GetLength(1), 10000);
    EXPECT_EQ(the_app->playlist->GetSubtune(1), 0);
    play_list_state.HandleKey(kLengthDown);
    play_list_state.HandleKey(kDecSubtune);
    EXPECT_EQ(the_app->playlist->GetLength(1), 5000);
    EXPECT_EQ(the_app->playlist->GetSubtune(1), -1);
    play_list_state.HandleKey(kDelete);
    EXPECT_EQ(Names(the_app->playlist), (std::vector<std::string>{"song1.fake", "bad.fake"}));
}

TEST_F(PlayListKeys, DeletingTheTailKeepsCursorAndFirstRowOnRows)
{
    PlayList* list = the_app->playlist;
    ListPane* pane = the_app->list_pane;
    pane->Render(); // counts the rows that fit
    ASSERT_GT(pane->rows, 2);
    for (int i = 0; i < 3 * pane->rows; ++i)
        list->Add("extra.fake", 1, work_path() + "/music/song1.fake", -1, -1, -1);
    pane->MoveCursor(kCursorTo, list->GetCount() - 1);
    while (list->GetCount() > 1) {
        play_list_state.HandleKey(kDelete);
        const int count = list->GetCount();
        ASSERT_EQ(list->cursor, count - 1);
        ASSERT_LE(list->first_row, list->cursor) << count;
        ASSERT_LT(list->cursor, list->first_row + pane->rows) << count;
        ASSERT_EQ(list->first_row, std::max(0, count - pane->rows)) << count;
    }
    play_list_state.HandleKey(kDelete);
    EXPECT_EQ(list->first_row, 0);
    EXPECT_EQ(list->cursor, -1);
    play_list_state.HandleKey(kDelete); // nothing left: nothing happens
    EXPECT_EQ(list->cursor, -1);
}

TEST_F(PlayListKeys, SaveWritesTheChosenFile)
{
    save_state.Enter();
    EXPECT_EQ(Shown(), the_app->save_list);
    EXPECT_EQ(the_app->list_pane->title, " Save playlist ");
    SaveList* list = the_app->save_list;
    list->SetDirectory(work_path() + "/music");
    int offer = -1;
    // The row is searched by name because its position depends on the folder's contents. The
    // assertion below keeps -1 from becoming the cursor.
    for (int i = 0; i < list->GetCount(); ++i)
        if (std::string(list->GetName(i)) == "NEW: playlist1.vpl")
            offer = i;
    ASSERT_GE(offer, 0);
    list->cursor = offer;
    save_state.HandleKey(kEnter);
    EXPECT_EQ(list->cursor, list->GetCount() - 1);
    // Reads the written file back from disk. bad.fake is among the three rows, so saving does not
    // depend on whether a song plays.
    M3uPlayList saved(work_path() + "/music/playlist1.vpl");
    ASSERT_EQ(saved.GetCount(), 3);
    EXPECT_EQ(saved.paths[1], work_path() + "/music/song2.fake");
    EXPECT_EQ(saved.titles[2], "bad.fake");

    // Into a folder and back.
    int album = -1;
    // Looked up only now, since saving has changed the listing and older row numbers may no longer
    // fit.
    for (int i = 0; i < list->GetCount(); ++i)
        if (std::string(list->GetName(i)) == "Album")
            album = i;
    ASSERT_GE(album, 0);
    list->cursor = album;
    save_state.HandleKey(kEnter);
    EXPECT_EQ(list->GetDirectory(), work_path() + "/music/Album");
    // The save screen keeps its fixed title in a subfolder, where the browser would show the path.
    EXPECT_EQ(the_app->list_pane->title, " Save playlist ");
    save_state.HandleKey(kBack);
    EXPECT_EQ(list->GetDirectory(), work_path() + "/music");
    EXPECT_EQ(std::string(list->GetName(list->cursor)), "Album");
}

} // namespace
