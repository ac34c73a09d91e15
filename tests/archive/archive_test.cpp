// The fex_* calls and read_zip against archives made by zip, 7zz and gzip at
// run time (and a stored RAR made by tools/rar/make_rar.py), checked against
// the tools' own listings and extractions.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/fex.h"
#include "archive/read_zip.h"
#include "archive/test_archives.h"

using namespace test_archives;
namespace fs = std::filesystem;

namespace {

// zipinfo's long listing of regular files ('-' in the first column) and
// folders ('d').
std::vector<Listed> zipinfo_files(const std::string& zip)
{
    std::vector<Listed> files;
    std::istringstream lines(run("zipinfo " + shell_quote(zip)));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || (line[0] != '-' && line[0] != 'd'))
            continue;
        std::istringstream fields(line);
        std::string mode, version, os, size, kind, method, date, time, name;
        fields >> mode >> version >> os >> size >> kind >> method >> date >> time;
        std::getline(fields >> std::ws, name);
        files.push_back({name, std::stoll(size)});
    }
    return files;
}

// The files and folders (with a trailing '/') of "7zz l -slt", in its order.
std::vector<Listed> sevenzip_files(const std::string& archive)
{
    std::vector<Listed> files;
    std::string listing = run("7zz l -slt " + shell_quote(archive));
    std::istringstream lines(listing.substr(listing.find("\n----------\n")));
    std::string line, path;
    int64_t size = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Size = ", 0) == 0)
            size = std::stoll(line.substr(7));
        else if (line.rfind("Attributes = ", 0) == 0)
            files.push_back(line.find('D', 13) == 13 ? Listed{path + "/", 0} : Listed{path, size});
    }
    return files;
}

// Appends the low bytes of value, lowest first: 0x1234 with bytes 2 appends 34 and then 12. bytes
// must not exceed 4, because a shift by 32 or more is undefined for a uint32_t.
void put_le(std::string* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *out += static_cast<char>(value >> (8 * i));
}

// A gzip file of stored deflate blocks of at most 65535 bytes; *blocks gets the
// offset of each block's header in it.
std::string stored_gzip(const std::string& data, std::vector<size_t>* blocks)
{
    // The length is given explicitly because the header holds zero bytes, at which a plain C
    // string would end.
    std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    blocks->clear();
    size_t at = 0;
    // The body runs at least once, so empty data still gets the final block that a deflate stream
    // needs. 70000 bytes give two blocks, of 65535 and 4465 bytes.
    do {
        size_t length = std::min<size_t>(data.size() - at, 65535);
        blocks->push_back(out.size());
        // A stored block starts with five bytes: a flag byte, which is 1 on the last block only,
        // the length in two bytes and its complement in two more. Length 1000 is 0x03E8, so its
        // complement is 0xFC17.
        out += static_cast<char>(at + length == data.size() ? 1 : 0);
        put_le(&out, static_cast<uint32_t>(length), 2);
        put_le(&out, static_cast<uint32_t>(~length), 2);
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    // The gzip trailer holds the CRC-32 and the size of the uncompressed data, four bytes each and
    // lowest byte first.
    put_le(&out, crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()), 4);
    put_le(&out, static_cast<uint32_t>(data.size()), 4);
    return out;
}

// size must be the number of bytes wanted and not negative, since it sets the buffer's length. A
// short or failed read is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value, and the buffer is returned all the same.
std::vector<uint8_t> read_member(const std::string& archive, int index, int64_t size)
{
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(read_zip(bytes.data(), archive.c_str(), size, index), size)
        << archive << " #" << index;
    return bytes;
}

// Lets member bytes be compared with the strings from run and read_file, zero bytes included.
std::string as_text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The archives are built once and shared by all the tests here, so a test must not change
// tree.zip, tree.7z or song.mod.gz. Tests that need other or damaged archives write them under
// names of their own below dir.
class ArchiveTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        dir = fresh_dir("archive");
        write_tree(dir + "/tree");
        // The empty folder puts an entry into the archives that is no file, so the tests can tell
        // that listings leave folders out.
        fs::create_directories(dir + "/tree/empty");
        std::string in_tree = "cd " + shell_quote(dir + "/tree") + " && ";
        int status = 0;
        // Without -r, zip adds just the names given, in the order given. The files therefore
        // follow the order of tree_files(), with the entries music/ and empty/ among them.
        run(in_tree + "zip -q -X ../tree.zip a.mod music/ music/b.mod music/chip/c.sid music/d.mod "
                      "empty/",
            &status);
        ASSERT_EQ(status, 0);
        // -ms=on makes the archive solid: members are compressed together, so reaching a later one
        // means decoding what stands before it.
        run(in_tree + "7zz a -bd -t7z -ms=on ../tree.7z a.mod music empty >/dev/null", &status);
        ASSERT_EQ(status, 0);
        write_file(dir + "/song.mod", sample_bytes(70000, 9));
        // -k keeps song.mod for comparison. -n leaves the name out of the gzip header, so the
        // member's name can only come from the archive's file name.
        run("gzip -k -n " + shell_quote(dir + "/song.mod"), &status);
        ASSERT_EQ(status, 0);
        rar = std::string(VELMORA_TEST_DIR) + "/data/tree.rar";
        rar5 = std::string(VELMORA_TEST_DIR) + "/data/tree5.rar";
    }

    static std::string dir;
    static std::string rar;
    static std::string rar5;
};

std::string ArchiveTest::dir;
std::string ArchiveTest::rar;
std::string ArchiveTest::rar5;

TEST_F(ArchiveTest, ZipMembersAreFilesAndFoldersInZipinfoOrder)
{
    std::string error;
    std::vector<Listed> listed = fex_listing(dir + "/tree.zip", &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(listed, zipinfo_files(dir + "/tree.zip"));
    ASSERT_EQ(listed.size(), tree_files().size() + 2); // music/ and empty/
    for (size_t i = 0; i < listed.size(); ++i) {
        std::string expected =
            listed[i].name.back() == '/'
                ? ""
                : run("unzip -p " + shell_quote(dir + "/tree.zip") + " " +
                      shell_quote(listed[i].name));
        EXPECT_EQ(as_text(read_member(dir + "/tree.zip", i, listed[i].size)), expected)
            << listed[i].name;
    }
}

TEST_F(ArchiveTest, SevenZipMembersMatchItsListingAndExtraction)
{
    std::string error;
    std::vector<Listed> listed = fex_listing(dir + "/tree.7z", &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(listed, sevenzip_files(dir + "/tree.7z"));
    ASSERT_EQ(listed.size(), tree_files().size() + 3); // empty/, music/, music/chip/
    for (size_t i = 0; i < listed.size(); ++i) {
        std::string expected =
            listed[i].name.back() == '/'
                ? ""
                : run("7zz e -so " + shell_quote(dir + "/tree.7z") + " " +
                      shell_quote(listed[i].name));
        EXPECT_EQ(as_text(read_member(dir + "/tree.7z", i, listed[i].size)), expected)
            << listed[i].name;
    }
}

TEST_F(ArchiveTest, GzipHoldsOneMemberNamedAfterTheFile)
{
    std::string error;
    std::vector<Listed> listed = fex_listing(dir + "/song.mod.gz", &error);
    EXPECT_EQ(error, "");
    std::istringstream gzip_list(run("gzip -l " + shell_quote(dir + "/song.mod.gz")));
    std::string header, compressed, uncompressed;
    // gzip -l prints a line of headings first; the compressed and uncompressed sizes open the
    // second line.
    std::getline(gzip_list, header);
    gzip_list >> compressed >> uncompressed;
    ASSERT_EQ(listed.size(), 1u);
    // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(listed[0], (Listed{"song.mod", std::stoll(uncompressed)}));
    EXPECT_EQ(as_text(read_member(dir + "/song.mod.gz", 0, listed[0].size)),
              read_file(dir + "/song.mod"));
}

TEST_F(ArchiveTest, AGzipMemberIsReadOutToMeasureItOncePerFile)
{
    // 8 * 65535 bytes fill exactly eight stored blocks, so the last block begins at offset 10 + 7
    // * 65540 = 458790.
    const std::string data = sample_bytes(8 * 65535, 5);
    const std::string path = dir + "/measured.mod.gz";
    std::vector<size_t> blocks;
    const std::string gz = stored_gzip(data, &blocks);
    write_file(path, gz);
    const std::vector<Listed> expected = {{"measured.mod", static_cast<int64_t>(data.size())}};
    std::string error;
    EXPECT_EQ(fex_listing(path, &error), expected);
    EXPECT_EQ(error, "");

    // Damage the last block in place, keeping the file's size and time: an
    // open that read the member out again to measure it would now fail.
    const auto written = fs::last_write_time(path);
    // Offset 3 in the block header is the first byte of the length's complement. Changing it makes
    // the decoder reject this block, while the seven blocks before it still decode.
    const size_t damaged = blocks.back() + 3;
    {
        // Opening for both input and output changes the file in place without truncating it. The
        // inner scope closes the stream before the old time is put back; a later flush would set a
        // new time again.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(damaged);
        file.put(static_cast<char>(gz[damaged] ^ 0xff));
    }
    fs::last_write_time(path, written);
    EXPECT_EQ(fex_listing(path, &error), expected);
    EXPECT_EQ(error, "");
    std::vector<uint8_t> bytes(data.size());
    // Reading the contents has to decode them, so the -1 proves that the damage is real and that
    // the listing above did not read the member out.
    EXPECT_EQ(read_zip(bytes.data(), path.c_str(), data.size(), 0), -1);

    // A file written again is measured again.
    write_file(path, stored_gzip(data.substr(0, 1000), &blocks));
    // The file shrinks from 524338 bytes to 1023, so it differs from the measured one even where
    // the two times are equal.
    EXPECT_EQ(fex_listing(path, &error), (std::vector<Listed>{{"measured.mod", 1000}}));
    EXPECT_EQ(as_text(read_member(path, 0, 1000)), data.substr(0, 1000));
}

TEST_F(ArchiveTest, StoredRarListsItsFilesAndTheDirectoryEntry)
{
    // The contents tools/rar/make_fixture.sh stores.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a.mod", "module a\n"},
        {"music/", ""},
        {"music/b.mod", "module b, a little longer\n"},
        {"music/chip/c.sid", "PSID c\n"},
        {"music/d.mod", std::string(3000, 'd')},
    };
    for (const std::string& archive : {rar, rar5}) {
        std::string error;
        std::vector<Listed> listed = fex_listing(archive, &error);
        EXPECT_EQ(error, "") << archive;
        ASSERT_EQ(listed.size(), expected.size()) << archive;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(listed[i],
                      (Listed{expected[i].first, static_cast<int64_t>(expected[i].second.size())}));
            EXPECT_EQ(as_text(read_member(archive, i, listed[i].size)), expected[i].second)
                << archive;
        }
    }
}

// read_zip finds a member by its number alone, so a number taken from one listing is only of use
// if a later open counts the same way.
TEST_F(ArchiveTest, TheOrderIsTheSameOnEveryOpen)
{
    for (std::string archive : {dir + "/tree.zip", dir + "/tree.7z", rar, rar5}) {
        std::string error;
        std::vector<Listed> first = fex_listing(archive, &error);
        EXPECT_EQ(fex_listing(archive, &error), first) << archive;
    }
}

TEST_F(ArchiveTest, LinksAreNoMembers)
{
    std::string tree = dir + "/links";
    write_file(tree + "/a.mod", "a");
    write_file(tree + "/b.mod", "bb");
    fs::create_symlink("a.mod", tree + "/link.mod");
    int status = 0;
    // -y stores the link as a link and not as a copy of its target. It is added between the two
    // files, so b.mod has number 1 only if the link is not counted.
    run("cd " + shell_quote(tree) + " && zip -q -X -y ../links.zip a.mod link.mod b.mod", &status);
    ASSERT_EQ(status, 0);
    std::string error;
    EXPECT_EQ(fex_listing(dir + "/links.zip", &error),
              (std::vector<Listed>{{"a.mod", 1}, {"b.mod", 2}}));
    std::vector<uint8_t> bytes = read_member(dir + "/links.zip", 1, 2);
    EXPECT_EQ(as_text(bytes), "bb");
}

// 3LL << 30 is 3221225472, above the signed 32-bit limit of 2147483647; cut to a 32-bit int it
// would come out as -1073741824. Only the listing is checked, as the file does not hold the bytes
// it claims.
TEST_F(ArchiveTest, SizesPastTwoGibibytes)
{
    std::string zip = dir + "/big.zip";
    write_zip64_claiming(zip, "big.mod", 3LL << 30);
    std::string error;
    std::vector<Listed> listed = fex_listing(zip, &error);
    EXPECT_EQ(listed, zipinfo_files(zip));
    EXPECT_EQ(listed, (std::vector<Listed>{{"big.mod", 3LL << 30}}));
}

TEST_F(ArchiveTest, NonAsciiNamesKeepTheirUtf8Bytes)
{
    std::string zip = dir + "/utf8.zip";
    int status = 0;
    run("python3 -c " +
            shell_quote("import zipfile,sys\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    z.writestr('m\u00fcsic/\u00e4.mod', 'x')\n") +
            " " + shell_quote(zip),
        &status);
    ASSERT_EQ(status, 0);
    std::string error;
    // The names are spelled as bytes, so a conversion to another character set on the way would
    // show: C3 BC and C3 A4 are the two umlauts passed to Python above.
    EXPECT_EQ(fex_listing(zip, &error), (std::vector<Listed>{{"m\xc3\xbcsic/\xc3\xa4.mod", 1}}));

    std::string tree = dir + "/utf8";
    write_file(tree + "/\xc3\xb6.mod", "oo");
    // The 7z format keeps names in UTF-16, so here the listing has to turn them back into UTF-8.
    run("cd " + shell_quote(tree) + " && 7zz a -bd -t7z ../utf8.7z . >/dev/null", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fex_listing(dir + "/utf8.7z", &error), (std::vector<Listed>{{"\xc3\xb6.mod", 2}}));
}

TEST_F(ArchiveTest, ArchivesOpenByTheirExtensionOrByTheirFirstBytes)
{
    struct Case {
        const char* name;
        std::string source;
        bool opens;
    };
    // Under .rsn the contents decide, so all four archives open and plain text does not. Under the
    // other extensions listed, the contents must fit the name: a zip called zip.7z is refused.
    // TREE.ZIP shows that the case of the extension does not matter.
    const Case cases[] = {
        {"zip.rsn", dir + "/tree.zip", true},
        {"rar.rsn", rar, true},
        {"rar5.rsn", rar5, true},
        {"sevenzip.rsn", dir + "/tree.7z", true},
        {"TREE.ZIP", dir + "/tree.zip", true},
        {"zip.lha", dir + "/tree.zip", false},
        {"zip.tgz", dir + "/tree.zip", false},
        {"sevenzip.zip", dir + "/tree.7z", false},
        {"zip.7z", dir + "/tree.zip", false},
        {"zip.rar", dir + "/tree.zip", false},
        {"zip.gz", dir + "/tree.zip", false},
        {"text.rsn", "", false},
        {"empty.zip", "", false},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/identify/" + c.name;
        // An empty source stands for contents made here: no bytes at all for empty.zip and a line
        // of text for text.rsn.
        write_file(path, c.source.empty()
                             ? (c.name == std::string("empty.zip") ? "" : "plain text\n")
                             : read_file(c.source));
        fex_t* opened = nullptr;
        fex_err_t error = fex_open(&opened, path.c_str());
        FexHandle archive(opened);
        EXPECT_EQ(error == nullptr, c.opens) << c.name << ": " << fex_err_str(error);
        EXPECT_EQ(opened != nullptr, c.opens) << c.name;
        if (c.opens) {
            // Opening already places the walk on the first member, so an archive that has members
            // is not done yet.
            EXPECT_FALSE(fex_done(archive.get())) << c.name;
        }
    }
    fex_t* opened = nullptr;
    EXPECT_NE(fex_open(&opened, (dir + "/missing.zip").c_str()), nullptr);
    EXPECT_EQ(opened, nullptr);
}

TEST_F(ArchiveTest, DamagedArchivesReportErrors)
{
    std::string zip = read_file(dir + "/tree.zip");
    std::string seven = read_file(dir + "/tree.7z");
    std::string gz = read_file(dir + "/song.mod.gz");
    std::string stored_rar = read_file(rar);
    // Flip bytes inside the compressed data of the last member: its CRC fails.
    std::string bad_data = zip;
    // A zip holds each name twice, in front of the member's data and again in the directory at the
    // end. The first search finds the directory's copy, and the second, starting just before it,
    // finds the one by the data. The name is 11 bytes long, so offset 40 lies well past it.
    size_t last = bad_data.rfind("music/d.mod");
    last = bad_data.rfind("music/d.mod", last - 1);
    for (size_t i = last + 40; i < last + 60; ++i)
        bad_data[i] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"half.zip", zip.substr(0, zip.size() / 2)},
        {"no_end.zip", zip.substr(0, zip.size() - 10)},
        {"bad_data.zip", bad_data},
        {"half.7z", seven.substr(0, seven.size() / 2)},
        {"head.7z", seven.substr(0, 40)},
        {"half.gz", gz.substr(0, gz.size() / 2)},
        {"half.rar", stored_rar.substr(0, stored_rar.size() - 1000)},
        {"head.rar", stored_rar.substr(0, 30)},
        {"half5.rar", read_file(rar5).substr(0, 2500)},
    };
    // Damage may show while listing or only while reading, and either counts. An error from the
    // listing skips the reads; otherwise the members are read in turn until one does not return
    // its full size.
    for (const Case& c : cases) {
        std::string path = dir + "/damaged/" + c.name;
        write_file(path, c.bytes);
        std::string error;
        std::vector<Listed> listed = fex_listing(path, &error);
        bool every_member_reads = error.empty();
        for (size_t i = 0; i < listed.size() && every_member_reads; ++i) {
            std::vector<uint8_t> bytes(listed[i].size);
            every_member_reads =
                read_zip(bytes.data(), path.c_str(), listed[i].size, i) == listed[i].size;
        }
        EXPECT_FALSE(every_member_reads) << c.name;
    }
}

TEST_F(ArchiveTest, ReadZipFailsForMissingMembersAndShortReads)
{
    std::vector<uint8_t> bytes(100000);
    std::string zip = dir + "/tree.zip";
    EXPECT_EQ(read_zip(bytes.data(), zip.c_str(), 10, 6), -1);
    EXPECT_EQ(read_zip(bytes.data(), zip.c_str(), 10, -1), -1);
    EXPECT_EQ(read_zip(bytes.data(), zip.c_str(), 5001, 0), -1);
    EXPECT_EQ(read_zip(bytes.data(), (dir + "/missing.zip").c_str(), 10, 0), -1);
    EXPECT_EQ(read_zip(bytes.data(), zip.c_str(), 100, 0), 100);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 100),
              tree_files()[0].bytes.substr(0, 100));
}

TEST_F(ArchiveTest, ReadsContinueAndTheWalkEndsCleanly)
{
    for (std::string archive : {dir + "/tree.zip", dir + "/tree.7z", rar5}) {
        fex_t* opened = nullptr;
        ASSERT_EQ(fex_open(&opened, archive.c_str()), nullptr) << archive;
        FexHandle handle(opened);
        // The first file after member 0 (folders hold no data).
        int number = 0;
        int64_t size = 0;
        while (size == 0) {
            ASSERT_EQ(fex_next(handle.get()), nullptr);
            ASSERT_FALSE(fex_done(handle.get())) << archive;
            ++number;
            ASSERT_EQ(fex_stat(handle.get()), nullptr);
            size = fex_size(handle.get());
        }
        std::string first(size / 3, '\0'), rest(size - size / 3, '\0');
        ASSERT_EQ(fex_read(handle.get(), first.data(), first.size()), nullptr);
        ASSERT_EQ(fex_read(handle.get(), rest.data(), rest.size()), nullptr);
        std::vector<uint8_t> whole = read_member(archive, number, size);
        EXPECT_EQ(first + rest, as_text(whole)) << archive;
        char extra;
        EXPECT_NE(fex_read(handle.get(), &extra, 1), nullptr) << archive;

        while (!fex_done(handle.get()))
            ASSERT_EQ(fex_next(handle.get()), nullptr);
        EXPECT_EQ(fex_next(handle.get()), nullptr);
        EXPECT_TRUE(fex_done(handle.get()));
        EXPECT_STREQ(fex_name(handle.get()), "");
        EXPECT_NE(fex_stat(handle.get()), nullptr);
    }
}

TEST_F(ArchiveTest, WholeMembersAreReadAsFarAsTheirDataGoes)
{
    std::vector<uint8_t> data;
    std::string error;
    for (const std::string& archive : {dir + "/tree.zip", dir + "/tree.7z", rar}) {
        const std::vector<Listed> listed = fex_listing(archive, &error);
        for (size_t i = 0; i < listed.size(); ++i) {
            ASSERT_TRUE(read_zip_member(archive.c_str(), static_cast<int>(i), &data)) << archive;
            EXPECT_EQ(data, read_member(archive, i, listed[i].size)) << archive << " #" << i;
        }
        EXPECT_FALSE(read_zip_member(archive.c_str(), static_cast<int>(listed.size()), &data));
        EXPECT_FALSE(read_zip_member(archive.c_str(), -1, &data));
    }
    EXPECT_FALSE(read_zip_member((dir + "/missing.zip").c_str(), 0, &data));
}

// Members that claim or hold more than a read may take fail without the
// memory they claim (tools/archive_fixtures/make_bad_archives.sh).
TEST_F(ArchiveTest, OversizedMembersFailCleanly)
{
    const std::string bad = std::string(VELMORA_TEST_DIR) + "/fixtures/bad/";
    std::vector<uint8_t> data;
    std::string error;
    EXPECT_EQ(fex_listing(bad + "claims_2gb.zip", &error),
              (std::vector<Listed>{{"big.mod", int64_t{2} << 30}}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_zip_member((bad + "claims_2gb.zip").c_str(), 0, &data));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: "), std::string::npos);
    EXPECT_TRUE(data.empty());

    EXPECT_EQ(fex_listing(bad + "over_cap.7z", &error),
              (std::vector<Listed>{{"big.mod", int64_t{65} << 20}}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_zip_member((bad + "over_cap.7z").c_str(), 0, &data));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: Archive member larger than 64 MB"),
              std::string::npos);
    EXPECT_TRUE(data.empty());
}

TEST_F(ArchiveTest, CheckFexErrorLogsAndReportsFailure)
{
    EXPECT_TRUE(check_fex_error(nullptr));
    // Capturing starts after the call with null, so the text compared is that of the failure
    // alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(check_fex_error("Damaged archive"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Damaged archive\n");
}

TEST_F(ArchiveTest, AThousandMembersKeepZipinfoOrder)
{
    std::string tree = dir + "/many";
    std::string names;
    // 389 is odd and so shares no factor with 1024, which makes each number from 0 to 1023 come up
    // exactly once: 0, 389, 778, 143 and so on. Each file holds its own i.
    for (int i = 0; i < 1024; ++i) {
        // Not in name order, so the archive's own order shows.
        std::string name = "song" + std::to_string((i * 389) % 1024) + ".mod";
        write_file(tree + "/" + name, std::to_string(i));
        names += name + "\n";
    }
    write_file(tree + "/names.txt", names);
    int status = 0;
    // -@ reads the names to add from standard input, so the order of names.txt becomes the order
    // of the zip.
    run("cd " + shell_quote(tree) + " && zip -q -X ../many.zip -@ < names.txt", &status);
    ASSERT_EQ(status, 0);
    std::string error;
    std::vector<Listed> listed = fex_listing(dir + "/many.zip", &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(listed, zipinfo_files(dir + "/many.zip"));
    ASSERT_EQ(listed.size(), 1024u);
    // Member 1000 was the file written for i = 1000, so its text confirms the number as well as
    // the order.
    EXPECT_EQ(as_text(read_member(dir + "/many.zip", 1000, listed[1000].size)), "1000");
}

TEST_F(ArchiveTest, MemberNumbersGoPastSixteenBits)
{
    std::string zip = dir + "/huge.zip";
    int status = 0;
    run("python3 -c " +
            shell_quote("import zipfile,sys\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    for i in range(66000): z.writestr('f%d' % i, str(i))\n") +
            " " + shell_quote(zip),
        &status);
    ASSERT_EQ(status, 0);
    // 65999 does not fit in 16 bits; cut down it would be 463, whose member holds three bytes and
    // not the five asked for.
    std::vector<uint8_t> bytes = read_member(zip, 65999, 5);
    EXPECT_EQ(as_text(bytes), "65999");
}

} // namespace
