// ZipFileList over archives made at run time: the folder tree, the rows,
// sizes and member numbers, navigation, the busy indicator and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <algorithm>

#include "archive/test_archives.h"
#include "hw/busy.h"
#include "lists/test_filters.h"
#include "lists/zip_file_list.h"

using namespace test_archives;
namespace fs = std::filesystem;

namespace {

// One expected row of the list. Folder rows hold -1 in both numbers, so {"music/", -1, -1} is a
// folder and {"a.mod", 100, 0} a member of 100 bytes.
struct Row {
    std::string name;
    int64_t size;
    // Counts the archive's members from 0 with the filtered ones included, so the visible rows can
    // have gaps in their numbers.
    int archive_index;
    bool operator==(const Row& other) const
    {
        return name == other.name && size == other.size && archive_index == other.archive_index;
    }
};

// Lets gtest print rows when a comparison fails. It is found through the namespace of Row and has
// to stay in the same one.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.name << ", " << row.size << ", " << row.archive_index << "}";
}

// Reads all rows through the list's getters and checks the rest on the way: a negative size marks
// a folder, which has an empty path, while a member gives the archive's path. Length and subtune
// must still be -1, so call this before SetLength or SetSubtune.
std::vector<Row> rows_of(const ZipFileList& list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        rows.push_back({list.GetName(i), list.GetSize(i), list.GetArchiveIndex(i)});
        EXPECT_EQ(list.GetPath(i), std::string(list.GetSize(i) < 0 ? "" : list.archive_path));
        EXPECT_EQ(list.GetLength(i), -1);
        EXPECT_EQ(list.GetSubtune(i), -1);
    }
    return rows;
}

// record_busy gets nothing but the state, so its log has to live outside it. It is shared between
// tests: clear it before installing the handler.
std::vector<int> busy_calls;
void record_busy(int busy)
{
    busy_calls.push_back(busy);
}

// Builds an archive of the given members (name -> contents) with the command
// run inside the source folder; the members are passed in this order.
std::string make_archive(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& command)
{
    std::string dir = fresh_dir("zlist-" + name);
    std::string members;
    for (const auto& [member, bytes] : files) {
        write_file(dir + "/src/" + member, bytes);
        // The members are named one by one instead of by a wildcard, because the zip tests expect
        // member numbers to follow the order of this list.
        members += " " + shell_quote(member);
    }
    int status = 0;
    // Running inside src stores the names relative to it, as "music/b.mod", and the "../" puts the
    // archive beside the source folder, not among its own members.
    run("cd " + shell_quote(dir + "/src") + " && " + command + " ../" + name + members +
            " >/dev/null",
        &status);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string.
    EXPECT_EQ(status, 0) << command;
    return dir + "/" + name;
}

// The four songs differ in size, so a row that mixes up two members shows. inner.zip and
// readme.txt are there to be rejected by test_zip_filter.
const std::vector<std::pair<std::string, std::string>> kTree = {
    {"a.mod", std::string(100, 'a')},
    {"music/b.mod", std::string(200, 'b')},
    {"music/chip/c.sid", std::string(300, 'c')},
    {"music/d.mod", std::string(400, 'd')},
    {"inner.zip", "PK"},
    {"inner.m3u", "a.mod\n"},
    {"readme.txt", "hello"},
};

TEST(ZipFileListTest, ShowsTheArchiveAsAFolderTree)
{
    std::string zip = make_archive("tree.zip", kTree, "zip -q -X");
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    ASSERT_TRUE(list.IsOpen());
    EXPECT_STREQ(list.GetDirectory(), "");
    EXPECT_EQ(list.cursor, 0);
    // Folders come before members. inner.m3u has number 5 because inner.zip, number 4, is hidden
    // but still counted; its size is the 6 bytes of "a.mod\n".
    EXPECT_EQ(rows_of(list),
              (std::vector<Row>{{"music/", -1, -1}, {"a.mod", 100, 0}, {"inner.m3u", 6, 5}}));
    EXPECT_EQ(list.dir_rows, 1);

    EXPECT_EQ(list.Enter(1), 1); // a member row: nothing happens
    EXPECT_EQ(list.GetCount(), 3);

    EXPECT_EQ(list.Enter(0), 0);
    EXPECT_STREQ(list.GetDirectory(), "music/");
    EXPECT_EQ(rows_of(list),
              (std::vector<Row>{{"chip/", -1, -1}, {"b.mod", 200, 1}, {"d.mod", 400, 3}}));
    EXPECT_EQ(list.Enter(0), 0);
    EXPECT_STREQ(list.GetDirectory(), "music/chip/");
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"c.sid", 300, 2}}));

    // Row -1 means the parent folder. From music/chip/ it takes two steps to reach the root, and a
    // third has nowhere to go and returns -1.
    EXPECT_EQ(list.Enter(-1), 0);
    EXPECT_STREQ(list.GetDirectory(), "music/");
    EXPECT_EQ(list.Enter(-1), 0);
    EXPECT_STREQ(list.GetDirectory(), "");
    EXPECT_EQ(list.Enter(-1), -1);

    // SetDirectory takes a full path from the root, ending in a slash. An unknown folder leaves
    // the current one in place, and "/" means the root just as "" does.
    list.SetDirectory("music/chip/");
    EXPECT_STREQ(list.GetDirectory(), "music/chip/");
    list.SetDirectory("nowhere/");
    EXPECT_STREQ(list.GetDirectory(), "music/chip/");
    list.SetDirectory("/");
    EXPECT_STREQ(list.GetDirectory(), "");
}

// The member names in the archiving tool's own listing order, folders
// included (with a trailing '/').
std::vector<std::string> tool_listing(const std::string& archive)
{
    std::vector<std::string> names;
    if (archive.size() > 4 && archive.substr(archive.size() - 4) == ".zip") {
        std::istringstream lines(run("zipinfo -1 " + shell_quote(archive)));
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }
    std::string listing = run("7zz l -slt " + shell_quote(archive));
    std::istringstream lines(listing.substr(listing.find("\n----------\n")));
    std::string path;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Attributes = ", 0) == 0)
            names.push_back(line.find('D', 13) == 13 ? path + "/" : path);
    }
    return names;
}

// Folder entries count as members: each row's number is its place in the
// tool's listing, and the folder entries themselves show no row.
TEST(ZipFileListTest, FolderEntriesOfZipAndSevenZipAreNumbered)
{
    std::vector<std::pair<std::string, std::string>> files(kTree.begin(), kTree.begin() + 4);
    const std::string dir = fresh_dir("zlist-recursive");
    const std::string zip = dir + "/recursive.zip";
    const std::string src = dir + "/src";
    for (const auto& [member, bytes] : files)
        write_file(src + "/" + member, bytes);
    int status = 0;
    run("cd " + shell_quote(src) + " && zip -q -r ../recursive.zip . && 7zz a -bd -t7z "
        "../recursive.7z . >/dev/null",
        &status);
    ASSERT_EQ(status, 0);
    for (const std::string& archive : {zip, zip.substr(0, zip.size() - 4) + ".7z"}) {
        const std::vector<std::string> names = tool_listing(archive);
        ASSERT_GT(names.size(), files.size()) << archive; // folder entries present
        auto number = [&](const std::string& name) {
            return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        ZipFileList list(archive.c_str(), test_zip_filter, nullptr);
        ASSERT_TRUE(list.IsOpen()) << archive;
        EXPECT_EQ(rows_of(list),
                  (std::vector<Row>{{"music/", -1, -1}, {"a.mod", 100, number("a.mod")}}))
            << archive;
        list.Enter(0);
        EXPECT_EQ(rows_of(list), (std::vector<Row>{{"chip/", -1, -1},
                                                   {"b.mod", 200, number("music/b.mod")},
                                                   {"d.mod", 400, number("music/d.mod")}}))
            << archive;
        list.Enter(0);
        EXPECT_EQ(rows_of(list), (std::vector<Row>{{"c.sid", 300, number("music/chip/c.sid")}}))
            << archive;
    }
}

TEST(ZipFileListTest, IntermediateFoldersWithoutMembers)
{
    // zip is given files only and stores no entries for folders, so a/, a/b/ and a/b/c/ can be
    // known just from the member paths. a/b/ holds no member of its own and must still be a level
    // to enter.
    std::string zip =
        make_archive("deep.zip", {{"a/b/c/x.mod", "x"}, {"a/y.mod", "yy"}}, "zip -q -X");
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"a/", -1, -1}}));
    list.Enter(0);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"b/", -1, -1}, {"y.mod", 2, 1}}));
    list.Enter(0);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"c/", -1, -1}}));
    list.Enter(0);
    EXPECT_STREQ(list.GetDirectory(), "a/b/c/");
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"x.mod", 1, 0}}));
}

TEST(ZipFileListTest, SolidSevenZipMembersMatchItsListing)
{
    std::string archive = make_archive("tree.7z", kTree, "7zz a -bd -t7z -ms=on");
    // Member numbers count the files in 7-Zip's own order.
    std::map<std::string, int> numbers;
    std::string listing = run("7zz l -slt " + shell_quote(archive));
    // The archive's own properties come before the dashed line and include a "Path = " too, which
    // would be taken for a member. Should the line be absent, find gives npos and substr throws,
    // which fails the test.
    std::istringstream lines(listing.substr(listing.find("\n----------\n")));
    std::string line, path;
    while (std::getline(lines, line)) {
        // Each member's path is printed before its attributes, so the path is kept until the
        // attributes tell whether to count it. Position 13 is the first character after
        // "Attributes = ", where a folder has a D. The map's size is read before the insertion, so
        // the first file gets number 0.
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Attributes = ", 0) == 0 && line.find('D', 13) != 13)
            numbers.emplace(path, static_cast<int>(numbers.size()));
    }
    ZipFileList list(archive.c_str(), test_zip_filter, nullptr);
    ASSERT_TRUE(list.IsOpen());
    list.SetDirectory("music/");
    std::vector<Row> rows = rows_of(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Row{"chip/", -1, -1}));
    // Row 0 is the folder chip/, checked above, so the members start at 1.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].archive_index, numbers.at("music/" + rows[i].name)) << rows[i].name;

    // Listings come from the scan: the archive is not read again.
    fs::remove(archive);
    EXPECT_EQ(list.Enter(0), 0);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"c.sid", 300, numbers.at("music/chip/c.sid")}}));
}

TEST(ZipFileListTest, GzipShowsOneMember)
{
    std::string dir = fresh_dir("zlist-gz");
    write_file(dir + "/tune.mod", std::string(5000, 't'));
    int status = 0;
    // With -n gzip stores no file name, so "tune.mod" has to come from the archive's name without
    // its .gz.
    run("gzip -n " + shell_quote(dir + "/tune.mod"), &status);
    ASSERT_EQ(status, 0);
    ZipFileList list((dir + "/tune.mod.gz").c_str(), test_zip_filter, nullptr);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"tune.mod", 5000, 0}}));
}

TEST(ZipFileListTest, BusyIndicatorDuringALongScan)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 1024; ++i)
        files.push_back({"s" + std::to_string(i) + ".mod", std::to_string(i)});
    std::string zip = make_archive("many.zip", files, "zip -q -X");
    busy_calls.clear();
    set_busy_handler(record_busy);
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    set_busy_handler(nullptr);
    // A scan of 1024 members reports busy four times and then idle once. Changing how often the
    // scan reports changes this list.
    EXPECT_EQ(busy_calls, (std::vector<int>{1, 1, 1, 1, 0}));
    ASSERT_EQ(list.GetCount(), 1024);
    // The last member holds the text "1023", hence its size of 4.
    EXPECT_EQ(rows_of(list)[1023], (Row{"s1023.mod", 4, 1023}));
}

TEST(ZipFileListTest, UnreadableArchivesLeaveAnEmptyClosedList)
{
    std::string zip = make_archive("good.zip", kTree, "zip -q -X");
    std::string bytes = read_file(zip);
    std::string dir = fresh_dir("zlist-bad");
    // Half a zip has lost the directory at its end, songs.lha has intact zip bytes under another
    // format's name, and garbage.rsn is plain text. Empty contents mean that no file is written at
    // all.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated.zip", bytes.substr(0, bytes.size() / 2)},
        {"songs.lha", bytes},
        {"garbage.rsn", "not an archive at all"},
        {"missing.zip", ""},
    };
    for (const auto& [name, contents] : cases) {
        std::string path = dir + "/" + name;
        if (!contents.empty())
            write_file(path, contents);
        busy_calls.clear();
        set_busy_handler(record_busy);
        // The capture is read back right after the constructor, so the log holds what the scan
        // wrote and nothing from the checks below.
        testing::internal::CaptureStderr();
        ZipFileList list(path.c_str(), test_zip_filter, nullptr);
        std::string log = testing::internal::GetCapturedStderr();
        set_busy_handler(nullptr);
        EXPECT_FALSE(list.IsOpen()) << name;
        EXPECT_EQ(list.GetCount(), 0) << name;
        EXPECT_EQ(list.cursor, -1) << name;
        // A closed list has no directory at all, unlike an open one at its root, which gives "".
        EXPECT_EQ(list.GetDirectory(), nullptr) << name;
        EXPECT_EQ(list.Enter(0), -1) << name;
        // Finding the text at position 0 means that the log begins with it.
        EXPECT_EQ(log.rfind("Error: ", 0), 0u) << name << ": " << log;
        // A failed scan has to switch the indicator off as well, or it would stay on after the
        // error.
        EXPECT_EQ(busy_calls.back(), 0) << name;
    }
}

TEST(ZipFileListTest, ADamagedHeaderPartWayFailsTheScan)
{
    std::string rar = std::string(VELMORA_SOURCE_DIR) + "/tests/archive/data/tree.rar";
    std::string bytes = read_file(rar);
    std::string path = fresh_dir("zlist-rar") + "/cut.rar";
    write_file(path, bytes.substr(0, bytes.size() - 1000));
    testing::internal::CaptureStderr();
    ZipFileList list(path.c_str(), test_zip_filter, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: "), std::string::npos);
    EXPECT_FALSE(list.IsOpen());

    ZipFileList whole(rar.c_str(), test_zip_filter, nullptr);
    ASSERT_TRUE(whole.IsOpen());
    EXPECT_EQ(rows_of(whole), (std::vector<Row>{{"music/", -1, -1}, {"a.mod", 9, 0}}));
    whole.Enter(0);
    EXPECT_EQ(rows_of(whole),
              (std::vector<Row>{{"chip/", -1, -1}, {"b.mod", 26, 2}, {"d.mod", 3000, 4}}));
}

TEST(ZipFileListTest, LongNamesAndMemberNumbersPastSixteenBits)
{
    // The member's path has 151 + 204 = 355 characters, so neither the path nor the directory text
    // may be held in a buffer of 256.
    std::string folder = std::string(150, 'f') + "/";
    std::string song = std::string(200, 's') + ".mod";
    std::vector<std::pair<std::string, std::string>> files = {{folder + song, "long"}};
    std::string zip = make_archive(std::string(150, 'z') + ".zip", files, "zip -q -X");
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{folder, -1, -1}}));
    list.Enter(0);
    EXPECT_STREQ(list.GetDirectory(), folder.c_str());
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{song, 4, 0}}));

    std::string many = fresh_dir("zlist-66000") + "/many.zip";
    int status = 0;
    // 66000 members exceed the 65535 that sixteen bits can count. Python writes them straight into
    // the archive, with no source files and no command line naming them all.
    run("python3 -c " +
            shell_quote("import zipfile,sys\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    for i in range(66000): z.writestr('d/%d.mod' % i, 'x')\n") +
            " " + shell_quote(many),
        &status);
    ASSERT_EQ(status, 0);
    std::string deep = fresh_dir("zlist-deep") + "/deep.zip";
    // One member 3000 folders down, with a path of 6005 characters.
    run("python3 -c " +
            shell_quote("import zipfile,sys\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    z.writestr('a/' * 3000 + 'x.mod', 'x')\n") +
            " " + shell_quote(deep),
        &status);
    ASSERT_EQ(status, 0);
    ZipFileList deep_list(deep.c_str(), test_zip_filter, nullptr);
    // The ASSERT stops at the first level that fails, where an EXPECT could repeat the message
    // thousands of times.
    for (int level = 0; level < 3000; ++level)
        ASSERT_EQ(deep_list.Enter(0), 0);
    EXPECT_EQ(rows_of(deep_list), (std::vector<Row>{{"x.mod", 1, 0}}));

    ZipFileList big(many.c_str(), test_zip_filter, nullptr);
    big.Enter(0);
    ASSERT_EQ(big.GetCount(), 66000);
    // Kept in sixteen bits, the number 65999 would come out as 463.
    EXPECT_EQ(rows_of(big)[65999], (Row{"65999.mod", 1, 65999}));
}

TEST(ZipFileListTest, HugeMembersAreNoFolders)
{
    std::string zip = fresh_dir("zlist-big") + "/big.zip";
    // 5 GiB is 5368709120, which does not fit in 32 bits and would be cut to 1073741824. The LL
    // makes the shift itself a 64-bit one.
    write_zip64_claiming(zip, "big.mod", 5LL << 30);
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    EXPECT_EQ(rows_of(list), (std::vector<Row>{{"big.mod", 5LL << 30, 0}}));
}

TEST(ZipFileListTest, AnArchiveWithEveryMemberFilteredOut)
{
    std::string zip =
        make_archive("unplayable.zip", {{"readme.txt", "hi"}, {"inner.zip", "PK"}}, "zip -q -X");
    ZipFileList list(zip.c_str(), test_zip_filter, nullptr);
    // Having nothing to show is not a failure: the list is open and just has no rows, unlike one
    // whose scan failed.
    ASSERT_TRUE(list.IsOpen());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.dir_rows, 0);
    // None of these rows exists, not even row 0, so Enter has to leave the list as it is and
    // return the cursor.
    for (int row : {0, 1, 5})
        EXPECT_EQ(list.Enter(row), list.cursor) << row;
    // Both act on the cursor's row, and with no rows they must do nothing.
    list.SetLength(1000);
    list.SetSubtune(1);
    EXPECT_STREQ(list.GetName(0), "");
    EXPECT_EQ(list.GetArchiveIndex(0), -1);
    EXPECT_EQ(list.Enter(-1), -1);
}

TEST(ZipFileListTest, NoFilterKeepsEveryMember)
{
    std::string zip = make_archive("all.zip", kTree, "zip -q -X");
    ZipFileList list(zip.c_str(), nullptr, nullptr);
    // The root has five rows: music/, a.mod, inner.zip, inner.m3u and readme.txt.
    EXPECT_EQ(list.GetCount(), 5);
    list.SetFilter(test_zip_filter, nullptr);
    // The count is read after the directory is set again, so this does not rely on SetFilter
    // refreshing the rows by itself. The three left are music/, a.mod and inner.m3u.
    list.SetDirectory("");
    EXPECT_EQ(list.GetCount(), 3);
    // SetLength and SetSubtune take no row number, so the cursor chooses the row: here a.mod,
    // below the folder.
    list.cursor = 1;
    list.SetLength(7000);
    list.SetSubtune(2);
    EXPECT_EQ(list.GetLength(1), 7000);
    EXPECT_EQ(list.GetSubtune(1), 2);
}

} // namespace
