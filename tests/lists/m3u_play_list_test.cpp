// Playlist files: texts to entries, and the ".vpl" file PlayList::Save writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/test_archives.h"
#include "lists/m3u_play_list.h"
#include "lists/play_list.h"

using namespace test_archives;
namespace fs = std::filesystem;

namespace {

// One playlist row, used both for expected values and for what was read. In the three numbers -1
// means the file gave no value. The length is in milliseconds, so 185 seconds is 185000.
struct Entry {
    std::string path; // "@/" stands for the playlist's folder
    std::string title;
    int archive_index;
    int length;
    int subtune;
};

// The text is written to a file of the given name and parsed from there. The extension chooses the
// format: the line "a.mod" yields an entry in an ".m3u" file and none in "list.txt".
struct PlaylistCase {
    const char* file;
    std::string text;
    std::vector<Entry> entries;
};

// 5004 characters, for a line that has to be read whole. It must stay defined above kCases, whose
// initializer copies it: objects in one source file are initialized in the order they are defined.
const std::string kLongName = std::string(5000, 'x') + ".mod";

const PlaylistCase kCases[] = {
    {"simple.m3u",
     "song.mp3\n/abs/b.mod\n",
     {{"@/song.mp3", "song.mp3", -1, -1, -1}, {"/abs/b.mod", "b.mod", -1, -1, -1}}},
    {"relative.m3u", "sub/../x.mod\n\n", {{"@/sub/../x.mod", "x.mod", -1, -1, -1}}},
    {"extended.m3u",
     "#EXTM3U\n#EXTINF:185,Artist - Song\nsong.mp3\n",
     {{"@/song.mp3", "Artist - Song", -1, 185000, -1}}},
    {"times.m3u",
     "#EXTM3U\n#EXTINF:3:05,X\na.mod\n#EXTINF:,Y\nb.mod\n#EXTINF:1:02:03,Z\nc.mod\n",
     {{"@/a.mod", "X", -1, 185000, -1},
      {"@/b.mod", "Y", -1, -1, -1},
      {"@/c.mod", "Z", -1, 63000, -1}}},
    {"partly_described.m3u",
     "#EXTM3U\n#EXTINF:10,First\na.mod\n/m/b.mod\n#EXTINF:20,\nc.mod\n",
     {{"@/a.mod", "First", -1, 10000, -1},
      {"/m/b.mod", "b.mod", -1, -1, -1},
      {"@/c.mod", "c.mod", -1, 20000, -1}}},
    {"blank_lines.m3u", "#EXTM3U\n\n#EXTINF:5,A\na.mod\n\n", {{"@/a.mod", "A", -1, 5000, -1}}},
    {"no_header.m3u", "#EXTINF:7,Seven\nseven.mod\n", {{"@/seven.mod", "Seven", -1, 7000, -1}}},
    {"windows.m3u",
     "#EXTM3U\r\n#EXTINF:185,Artist - Song\r\nsong.mp3\r\n/m/b.mod\r\n",
     {{"@/song.mp3", "Artist - Song", -1, 185000, -1}, {"/m/b.mod", "b.mod", -1, -1, -1}}},
    {"no_final_line_feed.m3u",
     "a.mod\nlast.mod",
     {{"@/a.mod", "a.mod", -1, -1, -1}, {"@/last.mod", "last.mod", -1, -1, -1}}},
    {"long.m3u",
     kLongName + "\nb.mod\n",
     {{"@/" + kLongName, kLongName, -1, -1, -1}, {"@/b.mod", "b.mod", -1, -1, -1}}},
    {"empty.m3u", "", {}},
    {"list.pls",
     "[playlist]\nFile1=/m/"
     "a.mod\nTitle1=A\nLength1=180\nFile2=b.mod\nTitle2=B\nLength2=-1\nNumberOfEntries=2\n",
     {{"/m/a.mod", "A", -1, 180000, -1}, {"@/b.mod", "B", -1, -1000, -1}}},
    {"first_without_length.pls",
     "[playlist]\nFile1=/m/a.mod\nTitle1=A\nFile2=/m/b.mod\nTitle2=B\nLength2=60\n",
     {{"/m/a.mod", "A", -1, -1, -1}, {"/m/b.mod", "B", -1, 60000, -1}}},
    {"untitled.pls",
     "[playlist]\nFile1=/m/a.mod\nLength1=3\nFile2=b.mod\n",
     {{"/m/a.mod", "a.mod", -1, 3000, -1}, {"@/b.mod", "b.mod", -1, -1, -1}}},
    {"by_number.pls",
     "[playlist]\nnumberofentries=3\nTitle2=B\nfile3=/m/c.mod\nFILE2=/m/b.mod\n"
     "LENGTH2=20\nlength3=30\nFile1=/m/a.mod\nTitle4=no file\nFile=/m/none.mod\n",
     {{"/m/a.mod", "a.mod", -1, -1, -1},
      {"/m/b.mod", "B", -1, 20000, -1},
      {"/m/c.mod", "c.mod", -1, 30000, -1}}},
    {"bom.pls", "\xEF\xBB\xBF[playlist]\nFile1=/m/a.mod\n", {{"/m/a.mod", "a.mod", -1, -1, -1}}},
    {"bom.m3u",
     "\xEF\xBB\xBF#EXTM3U\n#EXTINF:5,Five\n/m/a.mod\n",
     {{"/m/a.mod", "Five", -1, 5000, -1}}},
    {"bom_simple.m3u", "\xEF\xBB\xBF/m/a.mod\n", {{"/m/a.mod", "a.mod", -1, -1, -1}}},
    {"windows.pls",
     "[playlist]\r\nFile1=/m/a=b.mod\r\nTitle1=x=y\r\nLength1=2:00\r\n",
     {{"/m/a=b.mod", "x=y", -1, 120000, -1}}},
    {"saved.vpl",
     "Title  =A\nFile   =/m/a.mod\nIndex  =-1\nLength =185\nSubtune=-1\n"
     "Title  =B\nFile   =/m/x.zip\nIndex  =3\nLength =0\nSubtune=2\n",
     {{"/m/a.mod", "A", -1, 185000, -1}, {"/m/x.zip", "B", 3, 0, 2}}},
    {"files_only.vpl",
     "File=/m/a.mod\nFile=/m/b.mod\n",
     {{"/m/a.mod", "Noname", -1, -1, -1}, {"/m/b.mod", "Noname", -1, -1, -1}}},
    {"equals.vpl",
     "Title  =x=y\nFile   =rel/a.mod\nIndex  =70000\nLength =1\nSubtune=0\n",
     {{"@/rel/a.mod", "x=y", 70000, 1000, 0}}},
    {"empty_title.vpl",
     "Title  =\nFile   =/m/a.mod\nIndex  =-1\nLength =0\nSubtune=-1\n"
     "Title  =B\nFile   =/m/b.mod\nIndex  =-1\nLength =0\nSubtune=-1\n",
     {{"/m/a.mod", "Noname", -1, 0, -1}, {"/m/b.mod", "B", -1, 0, -1}}},
    {"windows.vpl",
     "Title  =A\r\nFile   =/m/a.mod\r\nIndex  =2\r\nLength =61\r\nSubtune=1\r\n",
     {{"/m/a.mod", "A", 2, 61000, 1}}},
    {"list.txt", "a.mod\n", {}},
};

// Empties the list while reading it, hence the non-const reference. Row 0 is read from all five
// columns before each PopFront, so the columns must have the same length.
std::vector<Entry> entries_of(M3uPlayList& list)
{
    std::vector<Entry> entries;
    while (list.GetCount() > 0) {
        entries.push_back({list.paths[0], list.titles[0], list.archive_indices[0], list.lengths[0],
                           list.subtunes[0]});
        list.PopFront();
    }
    // One more PopFront on the now empty list checks that this case does no harm.
    list.PopFront();
    return entries;
}

// Compares row by row. The text passed as what, together with the row number, identifies the
// failing case in the output.
void expect_entries(const std::vector<Entry>& actual, const std::vector<Entry>& expected,
                    const std::string& dir, const char* what)
{
    // Guards the loop, which indexes both vectors with the same i. ASSERT returns from this helper
    // only, so the calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        std::string path = expected[i].path;
        // "@/song.mp3" loses only the '@', since substr(1) keeps the slash, and becomes the folder
        // followed by "/song.mp3". Other paths are compared as they stand.
        if (path.rfind("@/", 0) == 0)
            path = dir + path.substr(1);
        EXPECT_EQ(actual[i].path, path) << what << " #" << i;
        EXPECT_EQ(actual[i].title, expected[i].title) << what << " #" << i;
        EXPECT_EQ(actual[i].archive_index, expected[i].archive_index) << what << " #" << i;
        EXPECT_EQ(actual[i].length, expected[i].length) << what << " #" << i;
        EXPECT_EQ(actual[i].subtune, expected[i].subtune) << what << " #" << i;
    }
}

TEST(M3uPlayListTest, FileTextsToEntries)
{
    std::string dir = fresh_dir("playlists");
    for (const PlaylistCase& c : kCases) {
        write_file(dir + "/" + c.file, c.text);
        M3uPlayList list(dir + "/" + c.file);
        expect_entries(entries_of(list), c.entries, dir, c.file);
    }
}

TEST(M3uPlayListTest, MismatchedColumnsAreReported)
{
    std::string dir = fresh_dir("mismatch");
    write_file(dir + "/titles.vpl", "Title  =A\nTitle  =B\nFile   =/m/a.mod\n");
    testing::internal::CaptureStderr();
    M3uPlayList list(dir + "/titles.vpl");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("M3uPlayList::M3uPlayList - Mismatch, (P:T:I:L:S) (1:2:1:1:1)\n"),
              std::string::npos);
    EXPECT_NE(log.find("M3uPlayList::M3uPlayList - Done, 0 valid entries\n"), std::string::npos);
    EXPECT_EQ(list.GetCount(), 0);

    testing::internal::CaptureStderr();
    M3uPlayList missing(dir + "/missing.m3u");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "M3uPlayList::M3uPlayList - Opening " + dir +
                  "/missing.m3u\n"
                  "M3uPlayList::M3uPlayList - Couldn't open file " +
                  dir + "/missing.m3u\n");
}

// Texts made of the tokens the parsers look for, in random order: every file
// gives columns of one length.
TEST(M3uPlayListTest, RandomTextsKeepTheColumnsEven)
{
    // Keys, separators and values are separate tokens, so they combine into broken lines too, such
    // as a key without '=' or a time with no digits. The empty token adds nothing.
    const char* tokens[] = {"#EXTM3U",  "#EXTINF:", ",",      ":",       "=",       "\n",
                            "\r\n",     "File1",    "Title1", "Length1", "Index  ", "Subtune",
                            "/m/a.mod", "b.mod",    "-",      "12",      "",        " "};
    const char* files[] = {"r.m3u", "r.pls", "r.vpl"};
    std::string dir = fresh_dir("random_lists");
    // The fixed start value gives the same 300 texts on each run, so a failure can be repeated.
    uint32_t state = 7;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
            // repeat after short cycles, so the token is chosen from the upper 16.
            state = state * 1103515245u + 12345u;
            text += tokens[(state >> 16) % (sizeof tokens / sizeof tokens[0])];
        }
        // The three names are reused in turn, so each format gets 100 texts and the files are
        // overwritten.
        std::string path = dir + "/" + files[round % 3];
        write_file(path, text);
        M3uPlayList list(path);
        // Looks at the columns themselves, since a row count alone could not show that one of them
        // is longer or shorter. The message prints the text that caused a failure.
        size_t count = list.paths.size();
        ASSERT_EQ(list.titles.size(), count) << text;
        ASSERT_EQ(list.archive_indices.size(), count) << text;
        ASSERT_EQ(list.lengths.size(), count) << text;
        ASSERT_EQ(list.subtunes.size(), count) << text;
    }
}

// Seconds, or minutes and seconds, become milliseconds: "3:05" is (3 * 60 + 5) * 1000 = 185000.
// Text without usable seconds, such as "" or "3:", gives -1. In " 2 min" the leading space is
// skipped and reading stops after the digit. Values too large for an int are held at 2147483647
// and do not wrap.
TEST(M3uPlayListTest, ParseTime)
{
    const std::pair<const char*, int> cases[] = {
        {"185", 185000},
        {"3:05", 185000},
        {"1:02:03", 63000},
        {"-1", -1000},
        {"", -1},
        {"3:", -1},
        {"0", 0},
        {" 2 min", 2000},
        {"99999999999", 2147483647},
        {"99999999999:00", 2147483647},
    };
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(parse_time(text), ms) << text;
}

// The file stores whole seconds, so lengths do not all survive the trip: 185000 returns unchanged,
// while 999 and the unknown length -1 are both written as 0 and read back as 0. The size given to
// Add is not saved.
TEST(PlayListSaveTest, WritesTheRecordFormatAndReadsBack)
{
    std::string dir = fresh_dir("save_vpl");
    PlayList list(nullptr, nullptr);
    list.Add("A", 10, "/m/a.mod", -1, 185000, -1);
    list.Add("B", 20, "/m/x.zip", 3, -1, 2);
    list.Add("C", 30, "/m/c.mod", 70000, 999, 0);
    std::string path = dir + "/saved.vpl";
    // The target already exists, so the save has to replace the old text completely.
    write_file(path, "old contents");
    ASSERT_TRUE(list.Save(path));
    EXPECT_EQ(read_file(path),
              "Title  =A\nFile   =/m/a.mod\nIndex  =-1\nLength =185\nSubtune=-1\n"
              "Title  =B\nFile   =/m/x.zip\nIndex  =3\nLength =0\nSubtune=2\n"
              "Title  =C\nFile   =/m/c.mod\nIndex  =70000\nLength =0\nSubtune=0\n");
    // Save works through a neighbouring ".tmp" file, which must be gone once it has succeeded.
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    M3uPlayList read_back(path);
    expect_entries(entries_of(read_back),
                   {{"/m/a.mod", "A", -1, 185000, -1},
                    {"/m/x.zip", "B", 3, 0, 2},
                    {"/m/c.mod", "C", 70000, 0, 0}},
                   dir, "read back");
}

// The format holds one field per line, so a line break inside a title or path would end the field
// early. Each '\n' and '\r' is written as a space: "two\nlines\r" becomes "two lines " with a
// trailing space. The saved path then differs from the real file name.
TEST(PlayListSaveTest, LineBreaksNeverSplitARecord)
{
    std::string dir = fresh_dir("save_breaks");
    PlayList list(nullptr, nullptr);
    list.Add("two\nlines\r", 1, "/m/odd\nname.mod", -1, 5000, -1);
    list.Add("next", 1, "/m/next.mod", -1, 6000, -1);
    std::string path = dir + "/breaks.vpl";
    ASSERT_TRUE(list.Save(path));
    EXPECT_EQ(read_file(path),
              "Title  =two lines \nFile   =/m/odd name.mod\nIndex  =-1\nLength =5\nSubtune=-1\n"
              "Title  =next\nFile   =/m/next.mod\nIndex  =-1\nLength =6\nSubtune=-1\n");
}

TEST(PlayListSaveTest, EmptyListsAndFailedSaves)
{
    std::string dir = fresh_dir("save_empty");
    PlayList list(nullptr, nullptr);
    // Saving an empty list counts as success and leaves a file of zero bytes.
    ASSERT_TRUE(list.Save(dir + "/empty.vpl"));
    EXPECT_EQ(read_file(dir + "/empty.vpl"), "");

    list.Add("A", 1, "/m/a.mod", -1, -1, -1);
    EXPECT_FALSE(list.Save(dir + "/missing/folder.vpl"));
    // A folder already occupies the target name. Save has to report failure and also clear away
    // its temporary file.
    fs::create_directory(dir + "/taken.vpl");
    EXPECT_FALSE(list.Save(dir + "/taken.vpl"));
    EXPECT_FALSE(fs::exists(dir + "/taken.vpl.tmp"));
    // /dev/full is a Linux device, so this part is skipped on systems without it.
    if (fs::exists("/dev/full")) {
        // Every write to /dev/full fails: the target is never replaced by a
        // half-written file.
        write_file(dir + "/kept.vpl", "kept");
        // The link sits at the name Save uses for its temporary file, so the data goes to the full
        // device. This depends on that name being the target plus ".tmp".
        fs::create_symlink("/dev/full", dir + "/kept.vpl.tmp");
        EXPECT_FALSE(list.Save(dir + "/kept.vpl"));
        EXPECT_EQ(read_file(dir + "/kept.vpl"), "kept");
    }
}

} // namespace
