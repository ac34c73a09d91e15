#include "player/plugin_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "player/plugin.h"

TEST(PluginHelpers, ExtensionTests)
{
    struct Case {
        const char* name;
        const char* ext;
        bool expected;
    };
    const Case cases[] = {
        {"Song.MP3", ".mp3", true},
        {"archive.tar.gz", ".gz", true},
        {"README", ".mp3", false},
        {"dir.old/track", ".mp3", false},
        {"x.mp3.bak", ".mp3", false},
        {".mp3", ".mp3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(has_extension(c.name, c.ext), c.expected) << c.name << " " << c.ext;
}

TEST(PluginHelpers, ArchivesAndPlaylists)
{
    EXPECT_TRUE(is_archive("x.Z"));
    EXPECT_TRUE(is_archive("music.7z"));
    EXPECT_TRUE(is_archive("a.SITX"));
    EXPECT_FALSE(is_archive("x.tar"));
    // There is no dot, so there is no extension: the bare word is not enough to make an archive.
    EXPECT_FALSE(is_archive("zip"));
    EXPECT_TRUE(is_playlist("list.M3U"));
    EXPECT_TRUE(is_playlist("a.pls"));
    EXPECT_TRUE(is_playlist("mine.vpl"));
    EXPECT_FALSE(is_playlist("mine.vpl.txt"));
}

TEST(PluginHelpers, Basename)
{
    struct Case {
        const char* path;
        const char* base;
    };
    const Case cases[] = {
        {"dir/song.mod", "song.mod"},
        {"a\\b\\c.mp3", "c.mp3"},
        {"disk:song", "song"},
        {"/song", "/song"},  // the first character is never a separator
        {"dir/", ""},
        {"plain", "plain"},
        {"", ""},
    };
    // Wrapping the result in std::string compares characters; two bare char pointers would be
    // compared by address.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(get_basename(c.path)), c.base) << c.path;
}

TEST(PluginHelpers, CompareNamesIgnoresCase)
{
    EXPECT_EQ(compare_names("Abc", "aBC"), 0);
    EXPECT_LT(compare_names("alpha", "Beta"), 0);
    EXPECT_GT(compare_names("zeta", "Beta"), 0);
}

TEST(PluginHelpers, ClearSongInfoEmptiesEveryPairAndTheCount)
{
    std::string keys[kMaxInfo] = {"Title", "Album", "Artist", "Genre", "Format"};
    std::string values[kMaxInfo] = {"t", "a", "b", "g", "MP3"};
    Plugin plugin{};
    plugin.info_keys = keys;
    plugin.info_values = values;
    plugin.info_count = kMaxInfo;
    plugin.length = 1234;
    clear_song_info(plugin);
    EXPECT_EQ(plugin.info_count, 0);
    for (int i = 0; i < kMaxInfo; ++i) {
        EXPECT_TRUE(keys[i].empty()) << i;
        EXPECT_TRUE(values[i].empty()) << i;
    }
    // Clearing empties the strings in place and leaves the arrays attached, so a later song can
    // fill the same storage.
    EXPECT_EQ(plugin.info_keys, keys);
    EXPECT_EQ(plugin.length, 1234); // only the song information

    // A plug-in that never pointed its arrays anywhere.
    Plugin bare{};
    // The count claims three pairs but no arrays are attached: the call must reset the count
    // without writing through the array pointers.
    bare.info_count = 3;
    clear_song_info(bare);
    EXPECT_EQ(bare.info_count, 0);
}

TEST(PluginHelpers, AfterLastSlash)
{
    EXPECT_STREQ(after_last_slash("dir/sub/song.mp3"), "song.mp3");
    EXPECT_STREQ(after_last_slash("/song"), "song");
    EXPECT_STREQ(after_last_slash("disk:a\\b"), "disk:a\\b");  // only '/' separates
    EXPECT_STREQ(after_last_slash("dir/"), "");
}

TEST(PluginHelpers, SamplesToMsTruncatesAndClampsToTheRecord)
{
    struct Case {
        int64_t samples;
        int rate;
        int ms;
    };
    const Case cases[] = {
        {4410000, 44100, 100000},
        {441, 44100, 10},
        {440, 44100, 9},  // truncated
        {0, 44100, 0},
        {-5, 44100, 0},
        {1000, 0, 0},
        {2147483647LL, 1000, 2147483647},  // the largest length that fits
        {2147483648LL, 1000, INT_MAX},
        {(1LL << 36) - 1, 1, INT_MAX},  // FLAC's widest count at 1 Hz
        {INT64_MAX, 655350, INT_MAX},
        {INT64_MAX, INT_MAX, 2147483647},  // 4294967298 s, clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(samples_to_ms(c.samples, c.rate), c.ms) << c.samples << " at " << c.rate;
}
