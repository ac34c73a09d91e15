// FileList and SaveList over temporary folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/test_archives.h"
#include "lists/file_list.h"
#include "lists/save_list.h"
#include "lists/test_filters.h"

using namespace test_archives;
namespace fs = std::filesystem;

namespace {

// Reads through the IFileList interface, so the same helper serves FileList and SaveList. The
// names come back in row order, and each comparison therefore checks the sorting as well as the
// contents.
std::vector<std::string> names_of(const IFileList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetName(i));
    return names;
}

// Folders and archives form the first group, playlists the second and songs the third. Names with
// a leading dot are left out, whether file or folder. The file "readme.txt" is filtered out, but
// the folder "notes.txt" stays: the filter on file names does not drop folders.
TEST(FileListTest, ListsThreeSortedGroupsWithoutHiddenNames)
{
    std::string dir = fresh_dir("groups");
    // Each file holds five bytes, which is the size expected for "x.zip" below.
    for (const char* file :
         {"b.mp3", "A.MOD", "list.m3u", "x.zip", "readme.txt", ".hidden.mp3", "c.Sid"})
        write_file(dir + "/" + file, "12345");
    for (const char* sub : {"Zdir", ".config", "notes.txt", "alpha"})
        fs::create_directory(dir + "/" + sub);

    FileList list(dir.c_str(), test_browser_filter, nullptr);
    // Sorting within a group ignores case: "x.zip" comes before "Zdir" and "A.MOD" before "b.mp3".
    // Plain byte order would put "Zdir" ahead of "alpha".
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"alpha", "notes.txt", "x.zip", "Zdir",
                                                        "list.m3u", "A.MOD", "b.mp3", "c.Sid"}));
    EXPECT_EQ(list.cursor, 0);
    EXPECT_STREQ(list.GetDirectory(), dir.c_str());
    EXPECT_STREQ(list.GetPath(3), (dir + "/Zdir").c_str());
    // A folder reports size -1. An archive sits in the same group but keeps its real file size, so
    // row 2 gives 5.
    EXPECT_EQ(list.GetSize(3), -1);
    EXPECT_EQ(list.GetSize(2), 5);
    // A freshly listed row has no length, archive index or subtune yet, and -1 stands for that in
    // all three columns.
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.GetLength(i), -1);
        EXPECT_EQ(list.GetArchiveIndex(i), -1);
        EXPECT_EQ(list.GetSubtune(i), -1);
    }
}

// Enter(-1) goes to the parent folder and returns the row of the folder just left. From
// "mnt/sd/music" the parent lists alpha, music, zeta, so the answer is 1 and the cursor is there
// too.
TEST(FileListTest, GoingUpPutsTheCursorOnTheFolderLeft)
{
    std::string dir = fresh_dir("up");
    for (const char* sub : {"mnt/sd/alpha", "mnt/sd/music/chip", "mnt/sd/zeta"})
        fs::create_directories(dir + "/" + sub);

    FileList list((dir + "/mnt/sd/music").c_str(), test_browser_filter, nullptr);
    EXPECT_EQ(list.Enter(-1), 1);
    EXPECT_EQ(list.cursor, 1);
    EXPECT_STREQ(list.GetDirectory(), (dir + "/mnt/sd").c_str());
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"alpha", "music", "zeta"}));

    // Goes down two levels and back up. "chip" is empty, yet entering it still returns row 0.
    // Going up then finds "chip" at row 0 and, one level higher, "music" at row 1.
    EXPECT_EQ(list.Enter(1), 0);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"chip"}));
    EXPECT_EQ(list.Enter(0), 0);
    EXPECT_EQ(list.Enter(-1), 0);
    EXPECT_EQ(list.Enter(-1), 1);
    EXPECT_STREQ(list.GetName(list.cursor), "music");
}

// At "/" going up has nowhere to go, so the folder stays "/" and the result is row 0.
TEST(FileListTest, GoingUpFromTheTopAndFromARelativeFolder)
{
    FileList root("/", test_browser_filter, nullptr);
    EXPECT_EQ(root.Enter(-1), 0);
    EXPECT_STREQ(root.GetDirectory(), "/");

    // A folder text with one '/': going up keeps the '/' after the parent.
    fs::current_path(fresh_dir("relative"));
    // The relative folder is resolved against the working directory, which therefore has to be
    // changed before this call.
    fs::create_directories("songs/old");
    FileList relative("songs/old", test_browser_filter, nullptr);
    EXPECT_EQ(relative.Enter(-1), 0);
    EXPECT_STREQ(relative.GetDirectory(), "songs/");
    EXPECT_EQ(names_of(relative), (std::vector<std::string>{"old"}));
    // The kept '/' and the joining '/' both appear in the path. POSIX treats repeated slashes as
    // one, so it still names the same folder.
    EXPECT_STREQ(relative.GetPath(0), "songs//old");
    // The working directory belongs to the whole process, so the test moves out of its own folder
    // before others run. The checks above are EXPECT, which do not return early, so a failed one
    // cannot skip this line.
    fs::current_path(fs::path(scratch_root()).parent_path());
}

// The cursor tells the two cases apart: an existing folder without entries leaves it at 0, while a
// folder that cannot be listed leaves it at -1.
TEST(FileListTest, EmptyAndMissingFolders)
{
    std::string dir = fresh_dir("empty");
    FileList empty(dir.c_str(), test_browser_filter, nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.cursor, 0);

    FileList missing((dir + "/missing").c_str(), test_browser_filter, nullptr);
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.cursor, -1);

    // A null folder is stored as empty text, so GetDirectory can still be read as a C string.
    FileList none(nullptr, test_browser_filter, nullptr);
    EXPECT_STREQ(none.GetDirectory(), "");
    EXPECT_EQ(none.GetCount(), 0);
}

// With no rows at all, even row 0 is out of range. Text getters answer "", the size is 0 and the
// other numbers are -1. The size differs from a folder's -1.
TEST(FileListTest, RowsOutOfRangeAreHarmless)
{
    FileList list(nullptr, nullptr, nullptr);
    EXPECT_STREQ(list.GetName(0), "");
    EXPECT_STREQ(list.GetPath(-1), "");
    EXPECT_EQ(list.GetSize(3), 0);
    EXPECT_EQ(list.GetLength(0), -1);
    EXPECT_EQ(list.GetArchiveIndex(0), -1);
    EXPECT_EQ(list.GetSubtune(0), -1);
    // The setters take no row and work on the cursor, so on an empty list they must do nothing.
    list.SetLength(1000);
    list.SetSubtune(2);
    EXPECT_EQ(list.Enter(5), -1);
    EXPECT_FALSE(list.IsFlagged(0));
}

// Only row 1 may change. Row 0 is read afterwards to show that its length is still -1.
TEST(FileListTest, SettersChangeTheRowUnderTheCursor)
{
    std::string dir = fresh_dir("setters");
    write_file(dir + "/a.mod", "a");
    write_file(dir + "/b.mod", "b");
    FileList list(dir.c_str(), test_browser_filter, nullptr);
    list.cursor = 1;
    list.SetLength(90000);
    list.SetSubtune(3);
    EXPECT_EQ(list.GetLength(1), 90000);
    EXPECT_EQ(list.GetSubtune(1), 3);
    EXPECT_EQ(list.GetLength(0), -1);
}

// A recursive listing has no folder rows: a folder's contents stand where the folder would have
// been, ahead of the files beside it. So "deep.mod" precedes "inner.mod", and both precede
// "top.mod". The name is the bare file name, and the path keeps the subfolders.
TEST(FileListTest, RecursiveListingPutsFolderContentsInPlace)
{
    std::string dir = fresh_dir("recurse");
    write_file(dir + "/top.mod", "t");
    write_file(dir + "/sub/inner.mod", "i");
    write_file(dir + "/sub/deeper/deep.mod", "d");
    FileList list(nullptr, test_browser_filter, nullptr);
    list.AddDirectory(dir, true);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"deep.mod", "inner.mod", "top.mod"}));
    EXPECT_STREQ(list.GetPath(0), (dir + "/sub/deeper/deep.mod").c_str());
}

TEST(FileListTest, LongNamesAndHugeFiles)
{
    std::string dir = fresh_dir("long");
    std::string deep = dir;
    // Six levels of 200 characters plus a slash add 1206 characters to the path, and the file name
    // adds 244 more. Each single name stays below the usual limit of 255 bytes.
    for (int level = 0; level < 6; ++level)
        deep += "/" + std::string(200, static_cast<char>('a' + level));
    std::string long_name = std::string(240, 'n') + ".mod";
    write_file(deep + "/" + long_name, "x");
    std::string huge = deep + "/huge.mod";
    write_file(huge, "");
    fs::resize_file(huge, 3LL << 30); // sparse: 3 GiB without the disk space

    FileList list(deep.c_str(), test_browser_filter, nullptr);
    // ASSERT stops the test here if rows are missing, before they are read. "huge.mod" sorts ahead
    // of the name made of n's, so it is row 0.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetName(1), long_name.c_str());
    EXPECT_STREQ(list.GetPath(1), (deep + "/" + long_name).c_str());
    // 3 GiB is 3221225472, more than a signed 32-bit integer can hold, so the size has to stay 64
    // bits wide all the way from the file system to GetSize.
    EXPECT_EQ(list.GetSize(0), 3LL << 30);
}

// SetUp runs again before each TEST_F, so files written by one test do not change the offers seen
// in the next.
class SaveListTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The last part of the path matters: SaveList builds one of its offers from it, here
        // "local.vpl".
        dir = fresh_dir("save") + "/local";
        fs::create_directories(dir + "/sub");
        // "playlist1.vpl" uses up the first number, so the numbered offer starts at 2. "notes.txt"
        // fails the filter. ".hidden.vpl" has the right ending but is dropped for its leading dot.
        for (const char* file : {"playlist1.vpl", "fav.vpl", "notes.txt", ".hidden.vpl"})
            write_file(dir + "/" + file, "x");
    }
    std::string dir;
};

// Has the signature SaveList expects of a filter. The player is not used, so the lists can be
// built with a null one.
bool keep_vpl(MusicPlayer*, const char* name)
{
    return has_extension(name, ".vpl");
}

TEST_F(SaveListTest, ListsFoldersPlaylistsAndTheTwoOffers)
{
    SaveList list(dir.c_str(), keep_vpl, nullptr);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"sub", "fav.vpl", "playlist1.vpl",
                                                        "NEW: playlist2.vpl", "NEW: local.vpl"}));
    // The "NEW: " prefix belongs to the shown name only. The path is the plain file to be written.
    EXPECT_STREQ(list.GetPath(3), (dir + "/playlist2.vpl").c_str());
    EXPECT_STREQ(list.GetPath(4), (dir + "/local.vpl").c_str());
    EXPECT_EQ(list.GetSize(0), -1);
    EXPECT_EQ(list.GetSize(3), 0);
    EXPECT_EQ(list.cursor, 0);

    // Creating both offered files changes the offers on Reload: "local.vpl" becomes an ordinary
    // row and is no longer offered, and the numbered offer moves on to 3. The cursor ends on row
    // 5, the one offer left.
    write_file(dir + "/local.vpl", "x");
    write_file(dir + "/playlist2.vpl", "x");
    list.Reload();
    EXPECT_EQ(names_of(list),
              (std::vector<std::string>{"sub", "fav.vpl", "local.vpl", "playlist1.vpl",
                                        "playlist2.vpl", "NEW: playlist3.vpl"}));
    EXPECT_EQ(list.cursor, 5);
}

TEST_F(SaveListTest, OffersForShortFoldersAndFullNumbering)
{
    // With a trailing slash no folder name follows the last '/', so only the numbered offer is
    // made and it is the last row. The same holds for "/".
    SaveList slash_end((dir + "/").c_str(), keep_vpl, nullptr);
    EXPECT_EQ(slash_end.GetName(slash_end.GetCount() - 1), std::string("NEW: playlist2.vpl"));

    SaveList root("/", keep_vpl, nullptr);
    ASSERT_GT(root.GetCount(), 0);
    // The test does not control what lies in "/", so only the start of the offer is compared and
    // not its number. A result of 0 from rfind with position 0 means "starts with".
    EXPECT_EQ(std::string(root.GetName(root.GetCount() - 1)).rfind("NEW: playlist", 0), 0u);

    // With numbers 1 to 99 all taken, no numbered offer is made. The folder offer follows directly
    // after the last real playlist.
    for (int n = 1; n <= 99; ++n)
        write_file(dir + "/playlist" + std::to_string(n) + ".vpl", "x");
    SaveList full(dir.c_str(), keep_vpl, nullptr);
    EXPECT_STREQ(full.GetName(full.GetCount() - 1), "NEW: local.vpl");
    EXPECT_STREQ(full.GetName(full.GetCount() - 2), "playlist99.vpl");
}

TEST_F(SaveListTest, AnswersMinusOneAndEntersLikeTheFileList)
{
    SaveList list(dir.c_str(), keep_vpl, nullptr);
    // The setters must leave the rows of a SaveList alone: length and subtune still read -1
    // afterwards.
    list.SetLength(5000);
    list.SetSubtune(1);
    EXPECT_EQ(list.GetLength(0), -1);
    EXPECT_EQ(list.GetArchiveIndex(0), -1);
    EXPECT_EQ(list.GetSubtune(0), -1);
    EXPECT_EQ(list.Enter(0), 0);
    EXPECT_STREQ(list.GetDirectory(), (dir + "/sub").c_str());
    // Both offers are worked out anew for the folder entered. "sub" holds no playlists, so
    // numbering starts at 1 and the folder offer becomes "sub.vpl".
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"NEW: playlist1.vpl", "NEW: sub.vpl"}));
    EXPECT_EQ(list.Enter(-1), 0);
    EXPECT_STREQ(list.GetName(0), "sub");
}

} // namespace
