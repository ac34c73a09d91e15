#include "player/id3_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/plugins/mpg123plugin/mp3_fixtures.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The arrays hold five entries, so max must not exceed 5.
Pairs Read(const std::string& path, int max)
{
    std::string keys[5], values[5];
    const int n = read_id3_info(path.c_str(), keys, values, max);
    Pairs pairs;
    for (int i = 0; i < n; ++i)
        pairs.emplace_back(keys[i], values[i]);
    return pairs;
}

} // namespace

TEST(Id3Reader, PairsInTheirOrderUpToMax)
{
    const std::string full = mp3_fixtures::MakeMp3(
        "full", 0.2, 44100, 2,
        "--id3v2-only --tt 'Song' --tn '7/12' --tl 'Album Y' --ty 2021 --ta 'Artist X' "
        "--tg 'Rock' --tc 'A comment'");
    // Track and title share one pair, as do album and year, so six tags give four pairs here and
    // the comment would be the fifth.
    EXPECT_EQ(Read(full, 4), (Pairs{{"Title", "7/12. Song"},
                                    {"Album", "Album Y (2021)"},
                                    {"Artist", "Artist X"},
                                    {"Genre", "Rock"}}));
    const Pairs five = Read(full, 5);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[4], (std::pair<std::string, std::string>{"Comment", "A comment"}));
    EXPECT_EQ(Read(full, 1), (Pairs{{"Title", "7/12. Song"}}));
}

TEST(Id3Reader, MissingFramesAndFiles)
{
    const std::string bare = mp3_fixtures::MakeMp3("bare", 0.2);
    EXPECT_EQ(Read(bare, 4), (Pairs{{"File", "bare.mp3"}}));

    // The year shows only together with an album.
    const std::string year =
        mp3_fixtures::MakeMp3("year", 0.2, 44100, 2, "--id3v2-only --tt 'Only' --ty 1999");
    EXPECT_EQ(Read(year, 4), (Pairs{{"Title", "Only"}}));

    const std::string artist =
        mp3_fixtures::MakeMp3("artist", 0.2, 44100, 2, "--id3v2-only --ta 'Somebody'");
    // The File pair stands in for the missing title and keeps the first place, ahead of the
    // artist.
    EXPECT_EQ(Read(artist, 4), (Pairs{{"File", "artist.mp3"}, {"Artist", "Somebody"}}));

    // An unreadable path still yields one pair, with the folders removed.
    EXPECT_EQ(Read("no/such/dir/file.mp3", 4), (Pairs{{"File", "file.mp3"}}));
    EXPECT_EQ(Read("plain", 4), (Pairs{{"File", "plain"}}));
}
