#include "player/formats_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string WriteDb(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

} // namespace

TEST(FormatsDatabase, FindsExactExtensionsOfItsSection)
{
    const std::string path =
        WriteDb("sections.db", "# comment\n[UADE]\nmod,ahx\n"
                               "[VGMSTREAM] trailing text\nhps,adx,brstm,,adx\n[OTHER]\nzzz\n");
    FormatsDatabase db;
    ASSERT_TRUE(db.Load("[VGMSTREAM]", path.c_str()));
    struct Case {
        const char* ext;
        bool found;
    };
    // The misses surround the sorted list adx, adx, brstm, hps: "" and "a" sort before it, "zz"
    // after it. "BRSTM" and ".brstm" show that neither case nor a leading dot is adjusted.
    const Case cases[] = {{"brstm", true},   {"adx", true},  {"hps", true},  {"BRSTM", false},
                          {".brstm", false}, {"mod", false}, {"zzz", false}, {"", false},
                          {"a", false},      {"zz", false}};
    for (const Case& c : cases)
        EXPECT_EQ(db.Contains(c.ext), c.found) << c.ext;
    // Sorted, duplicates kept, empty items gone.
    EXPECT_EQ(db.entries(), (std::vector<std::string>{"adx", "adx", "brstm", "hps"}));

    ASSERT_TRUE(db.Load("[UADE]", path.c_str())); // replaces the list
    EXPECT_TRUE(db.Contains("mod"));
    EXPECT_FALSE(db.Contains("adx"));
}

TEST(FormatsDatabase, SpacesAndCarriageReturnsBelongToTheEntry)
{
    const std::string path = WriteDb("spaces.db", "[VGMSTREAM]\nadx, brstm\r\n");
    FormatsDatabase db;
    ASSERT_TRUE(db.Load("[VGMSTREAM]", path.c_str()));
    EXPECT_FALSE(db.Contains("brstm"));
    EXPECT_TRUE(db.Contains(" brstm\r"));
}

TEST(FormatsDatabase, Failures)
{
    FormatsDatabase db;
    EXPECT_FALSE(db.Load("[UADE]", "no-such-file.db"));
    EXPECT_FALSE(db.Load(nullptr, "x"));
    EXPECT_FALSE(db.Load("[UADE]", nullptr));
    // A file without the wanted section fails to load, whereas a section with no list after it
    // loads as empty.
    const std::string path = WriteDb("missing.db", "[VGMSTREAM]\nadx\n");
    EXPECT_FALSE(db.Load("[UADE]", path.c_str()));
    // The section line is the last line: an empty list.
    const std::string empty = WriteDb("empty.db", "[UADE]\n");
    ASSERT_TRUE(db.Load("[UADE]", empty.c_str()));
    EXPECT_TRUE(db.entries().empty());
    EXPECT_FALSE(db.Contains(""));
}

TEST(FormatsDatabase, LongListLineIsCutAt1999Characters)
{
    std::string list;
    while (list.size() < 1990)
        list += "aaaa,";
    list += "abcdefghij,zz\n"; // "abcdefghij" straddles the cut
    const std::string path = WriteDb("long.db", "[UADE]\n" + list);
    FormatsDatabase db;
    ASSERT_TRUE(db.Load("[UADE]", path.c_str()));
    ASSERT_EQ(list.substr(1990, 9), "abcdefghi"); // characters 1990 .. 1998 are read
    EXPECT_TRUE(db.Contains("aaaa"));
    // The item across the cut keeps its first nine characters; the rest of
    // the line ("j,zz") is not read, neither as entries nor as a line.
    EXPECT_TRUE(db.Contains("abcdefghi"));
    EXPECT_FALSE(db.Contains("abcdefghij"));
    EXPECT_FALSE(db.Contains("j"));
    EXPECT_FALSE(db.Contains("zz"));
    EXPECT_EQ(db.entries().size(), 1990u / 5 + 1);
    EXPECT_EQ(db.entries().back(), "abcdefghi");
}

TEST(FormatsDatabase, ShippedAmigaListTakesPrefixesInEitherCase)
{
    // Amiga collections name files "CUST.x", "MOD.x" or "cust.x", "mod.x".
    FormatsDatabase db;
    ASSERT_TRUE(db.Load("[UADE]", VELMORA_SOURCE_DIR "/data/formats.db"));
    for (const char* name : {"cust", "CUST", "mod", "MOD", "fc", "FC", "smod", "SMOD"})
        EXPECT_TRUE(db.Contains(name)) << name;
    for (std::string entry : db.entries()) {
        for (char& c : entry)
            c = char(toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(db.Contains(entry.c_str())) << entry;
    }
}
