#include "plugins/sidplugin/song_lengths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sidplugin;

const std::string kDigestA = "0123456789abcdef0123456789abcdef";
const std::string kDigestB = "FEDCBA9876543210FEDCBA9876543210";

std::vector<int> times_of(const SongLengthDatabase& database, const std::string& digest)
{
    SongLengthEntry key{};
    if (!parse_md5(digest.c_str(), &key))
        return {-2};
    const SongLengthEntry* entry = database.Find(key.digest);
    if (!entry)
        return {};
    std::vector<int> times;
    for (int subtune = 0; subtune < int(entry->item_count); subtune++)
        times.push_back(database.Seconds(*entry, subtune));
    EXPECT_EQ(database.Seconds(*entry, int(entry->item_count)), -1);
    EXPECT_EQ(database.Seconds(*entry, -1), -1);
    return times;
}

TEST(SongLengths, ParsesDigestWordsMostSignificantFirst)
{
    SongLengthEntry entry{};
    ASSERT_TRUE(parse_md5("0123456789abcdefFEDCBA9876543210=1:00", &entry));
    EXPECT_EQ(entry.digest[0], 0x01234567u);
    EXPECT_EQ(entry.digest[1], 0x89abcdefu);
    EXPECT_EQ(entry.digest[2], 0xfedcba98u);
    EXPECT_EQ(entry.digest[3], 0x76543210u);
    EXPECT_FALSE(parse_md5("0123456789abcdefFEDCBA987654321g", &entry));

    const uint8_t digest[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    uint32_t words[4];
    digest_words(digest, words);
    EXPECT_EQ(words[0], 0x01234567u);
    EXPECT_EQ(words[3], 0x76543210u);
}

TEST(SongLengths, TableOfDatabaseTexts)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<int> a_times;  // empty: no entry for digest A
    } cases[] = {
        {"header only", "[Database]\n", {}},
        {"plain", "[Database]\n; /A.sid\n" + kDigestA + "=0:45 5:06\n", {45, 306}},
        {"attributes", "[Database]\n" + kDigestA + "=0:45(G) 5:06(M) 1:00(B)\n", {45, 306, 60}},
        {"one byte up to 254 s, three from 255 s", "[Database]\n" + kDigestA + "=4:14 4:15 0:07 70:00\n",
         {254, 255, 7, 4200}},
        {"over 65535 s is held at the largest time", "[Database]\n" + kDigestA + "=1200:00 0:01\n",
         {65535, 1}},
        {"duplicates: the first wins", "[Database]\n" + kDigestA + "=0:10\n" + kDigestA + "=0:20\n",
         {10}},
        {"upper-case digest", "[Database]\n" + std::string("0123456789ABCDEF0123456789ABCDEF=0:33\n"),
         {33}},
        {"fractions of a second are dropped",
         "[Database]\n" + kDigestA + "=0:45.123 5:06.500(G) 1:00.999\n", {45, 306, 60}},
        {"CRLF", "[Database]\r\n; /A.sid\r\n" + kDigestA + "=1:00 2:00\r\n", {60, 120}},
        {"no final line end", "[Database]\n" + kDigestA + "=0:09", {9}},
        {"entries without comment lines between them",
         "[Database]\n" + kDigestB + "=0:01\n" + kDigestA + "=0:02\n", {2}},
        {"comment lines with '=' are no entries",
         "[Database]\n; /X=Y.sid\n" + kDigestA + "=0:03\n", {3}},
        {"digest without '=' is dropped", "[Database]\n" + kDigestA + " 0:04\n", {}},
        {"one seconds digit at the line end", "[Database]\n" + kDigestA + "=0:4", {4}},
        {"colon at the line end", "[Database]\n" + kDigestA + "=1:", {60}},
        {"one seconds digit swallows the next time", "[Database]\n" + kDigestA + "=1:5 2:03\n", {65}},
        {"no times", "[Database]\n" + kDigestA + "=\n", {}},
        {"wrong header", "[Songs]\n" + kDigestA + "=0:45\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SongLengthDatabase database;
        std::istringstream in(c.text);
        database.Load(in);
        const std::vector<int> times = times_of(database, kDigestA);
        EXPECT_EQ(times, c.a_times) << c.what;
    }
}

TEST(SongLengths, HeaderDecidesWhetherThereIsADatabase)
{
    SongLengthDatabase database;
    std::istringstream good("[Database]\n" + kDigestA + "=0:01\n");
    EXPECT_TRUE(database.Load(good));
    EXPECT_EQ(database.entry_count(), 1u);
    std::istringstream bad("Database\n" + kDigestA + "=0:01\n");
    EXPECT_FALSE(database.Load(bad));
    EXPECT_EQ(database.entry_count(), 0u);
}

TEST(SongLengths, LongLinesAreReadWhole)
{
    std::string line = kDigestA + "=";
    std::vector<int> expected;
    for (int i = 0; i < 700; i++) {  // far beyond 2047 characters
        line += std::to_string(i % 9) + ":" + std::to_string(10 + i % 50) + "(G) ";
        expected.push_back((i % 9) * 60 + 10 + i % 50);
    }
    SongLengthDatabase database;
    std::istringstream in("[Database]\n" + line + "\n" + kDigestB + "=0:42\n");
    database.Load(in);
    EXPECT_EQ(times_of(database, kDigestA), expected);
    EXPECT_EQ(times_of(database, kDigestB), std::vector<int>{42});
}

TEST(SongLengths, HoldsFarMoreThanThirtyTwoThousandTunes)
{
    std::string text = "[Database]\n";
    char digest[33];
    const int tunes = 70000;
    for (int i = 0; i < tunes; i++) {
        std::snprintf(digest, sizeof digest, "%024x%08x", 0, i);
        text += std::string("; /tune") + std::to_string(i) + ".sid\n" + digest + "=4:" +
                std::to_string(10 + i % 50) + " 0:0" + std::to_string(i % 10) + "\n";
    }
    SongLengthDatabase database;
    std::istringstream in(text);
    ASSERT_TRUE(database.Load(in));
    EXPECT_EQ(database.entry_count(), size_t(tunes));
    for (int i : {0, 31999, 32000, tunes - 1}) {
        std::snprintf(digest, sizeof digest, "%024x%08x", 0, i);
        EXPECT_EQ(times_of(database, digest), (std::vector<int>{240 + 10 + i % 50, i % 10})) << i;
    }
}

}  // namespace
