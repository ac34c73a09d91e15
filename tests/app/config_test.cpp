#include "app/config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path_ = std::string("config_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(getpid()) + ".cfg";
        remove(path_.c_str());
        config_.SetFilename(path_);
    }
    void TearDown() override { remove(path_.c_str()); }
    std::string path_;
    Config config_;
};

TEST(ConfigHash, BucketsOfKnownKeys)
{
    struct Case {
        const char* key;
        uint32_t hash;
        int bucket;
    };
    // There are 41 buckets: "A" hashes to 65, and 65 % 41 is 24. The byte 0xE9 counts as the
    // signed value -23, hence the leading F digits of its hash.
    const Case cases[] = {
        {"A", 0x41, 24},
        {"REPEAT", 0xA0791C74, 9},
        {"VOLUME", 0xA8D75DE5, 9},
        {"\xE9", 0xFFFFFFE9, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Config::Hash(c.key), c.hash) << c.key;
        EXPECT_EQ(Config::Hash(c.key) % Config::kBucketCount, uint32_t(c.bucket)) << c.key;
    }
    EXPECT_EQ(Config::Hash("SHUFFLE") % Config::kBucketCount, 19u);
    EXPECT_EQ(Config::Hash("CPUSCALE") % Config::kBucketCount, 4u);
}

TEST(ConfigStore, GetCreatesEmptySlotsAndKeepsValues)
{
    Config config;
    EXPECT_EQ(config.GetText("REPEAT"), nullptr);
    config.Get("REPEAT") = "1";
    config.Get("VOLUME") = "8"; // same bucket as REPEAT
    EXPECT_STREQ(config.GetText("REPEAT"), "1");
    EXPECT_STREQ(config.GetText("VOLUME"), "8");
    EXPECT_EQ(config.GetText("repeat"), nullptr); // case-sensitive
}

TEST(ConfigStore, OwnsItsStrings)
{
    Config config;
    {
        std::string key = "KEY";
        std::string value = "value";
        config.Get(key) = value;
        // The caller's strings change and then go out of scope, so a store that kept pointers to
        // them would fail the check below.
        key[0] = 'X';
        value[0] = 'X';
    }
    EXPECT_STREQ(config.GetText("KEY"), "value");
}

TEST_F(ConfigFile, LoadParsesLinesAsTheyStand)
{
    // The line is 99 characters long: 77 for the key, the equals sign and 21 for the value.
    const std::string long_line = "L" + std::string(76, 'a') + "=" + std::string(21, 'b');
    // Spaces are kept, so the first line sets a key with a trailing space and leaves VOLUME at 8.
    // X=Y=Z splits at its first equals sign and loses the carriage return, the second TWICE wins,
    // and the last line needs no newline.
    write_file(path_, "VOLUME = 12\n"
                      "EMPTY=\n"
                      "X=Y=Z\r\n"
                      "no equals sign\n"
                      "TWICE=1\n"
                      "TWICE=2\n" +
                          long_line + "\n" + "TAIL=end");
    config_.Get("VOLUME") = "8";
    ASSERT_TRUE(config_.Load());
    EXPECT_STREQ(config_.GetText("VOLUME"), "8");
    EXPECT_STREQ(config_.GetText("VOLUME "), " 12");
    EXPECT_STREQ(config_.GetText("EMPTY"), "");
    EXPECT_STREQ(config_.GetText("X"), "Y=Z");
    EXPECT_STREQ(config_.GetText("TWICE"), "2");
    EXPECT_STREQ(config_.GetText("TAIL"), "end");
    // Long lines are read whole, value and all.
    EXPECT_EQ(std::string(config_.GetText("L" + std::string(76, 'a'))), std::string(21, 'b'));
    EXPECT_STREQ(config_.GetText("b" + std::string(20, 'b')), nullptr);
}

TEST_F(ConfigFile, LoadOfMissingFileLeavesStore)
{
    config_.Get("REPEAT") = "0";
    EXPECT_FALSE(config_.Load());
    EXPECT_STREQ(config_.GetText("REPEAT"), "0");
}

TEST_F(ConfigFile, SaveWritesValuedKeysSorted)
{
    config_.Get("VOLUME") = "12";
    config_.Get("SHUFFLE") = "1";
    config_.Get("REPEAT") = "0";
    config_.Get("CPUSCALE") = "200";
    // Creates a slot without a value, which Save leaves out; EMPTY, set to an empty text, is
    // written.
    config_.Get("NEVER_SET");
    config_.Get("EMPTY") = "";
    ASSERT_TRUE(config_.Save());
    EXPECT_EQ(read_file(path_), "CPUSCALE=200\nEMPTY=\nREPEAT=0\nSHUFFLE=1\nVOLUME=12\n");
    EXPECT_NE(access((path_ + ".tmp").c_str(), F_OK), 0);

    Config again;
    again.SetFilename(path_);
    ASSERT_TRUE(again.Load());
    EXPECT_STREQ(again.GetText("VOLUME"), "12");
    EXPECT_EQ(again.GetText("NEVER_SET"), nullptr);
}

TEST_F(ConfigFile, SaveKeepsManyEntries)
{
    // 300 keys in 41 buckets make more than 7 per bucket on average, so many entries have to share
    // one.
    for (int i = 0; i < 300; ++i)
        config_.Get("K" + std::to_string(1000 + i)) = std::to_string(i);
    ASSERT_TRUE(config_.Save());
    Config again;
    again.SetFilename(path_);
    ASSERT_TRUE(again.Load());
    EXPECT_STREQ(again.GetText("K1000"), "0");
    EXPECT_STREQ(again.GetText("K1299"), "299");
}

TEST_F(ConfigFile, SaveReportsAnUnwritableFileAndKeepsTheOld)
{
    Config unwritable;
    unwritable.SetFilename("no_such_folder/settings");
    unwritable.Get("A") = "1";
    EXPECT_FALSE(unwritable.Save());

    // A folder in the temporary file's place: the write fails, the old file stays.
    write_file(path_, "OLD=1\n");
    // A folder cannot be opened for writing whatever the user's rights, so the failure does not
    // depend on who runs the test.
    mkdir((path_ + ".tmp").c_str(), 0755);
    config_.Get("NEW") = "2";
    EXPECT_FALSE(config_.Save());
    EXPECT_EQ(read_file(path_), "OLD=1\n");
    // TearDown removes path_ alone, so this folder has to go here.
    rmdir((path_ + ".tmp").c_str());
}

TEST_F(ConfigFile, SetFilenameEmptiesTheStore)
{
    config_.Get("A") = "1";
    // Setting the name it already has empties the store too.
    config_.SetFilename(path_);
    EXPECT_EQ(config_.GetText("A"), nullptr);
}

} // namespace

namespace {

// What Load keeps of arbitrary bytes, worked out line by line on its own: a
// line without '=' (or with a zero byte before it) is skipped, the value ends
// at the first CR or zero byte, later lines win. Saved sorted by key.
std::string expected_save(const std::string& bytes)
{
    std::map<std::string, std::string> kept;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.find('\0') < equals)
            continue;
        const size_t end = line.find_first_of(std::string("\r\0", 2), equals + 1);
        kept[line.substr(0, equals)] =
            line.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
    }
    std::string text;
    for (const auto& [key, value] : kept)
        text += key + "=" + value + "\n";
    return text;
}

TEST_F(ConfigFile, ArbitraryBytesLoadAndSaveBack)
{
    std::string bytes;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        const char c = static_cast<char>(seed >> 16);
        bytes += (seed >> 8) % 7 == 0 ? '=' : (seed >> 9) % 11 == 0 ? '\n' : c;
    }
    write_file(path_, bytes);
    ASSERT_TRUE(config_.Load());
    ASSERT_TRUE(config_.Save());
    const std::string saved = read_file(path_);
    EXPECT_GT(saved.size(), 1000u);
    EXPECT_EQ(saved, expected_save(bytes));

    // The saved file loads back to the same store.
    Config again;
    again.SetFilename(path_);
    ASSERT_TRUE(again.Load());
    write_file(path_, "");
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(read_file(path_), saved);
}

} // namespace
