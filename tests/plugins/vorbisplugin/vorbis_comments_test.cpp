#include "plugins/vorbisplugin/vorbis_comments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs map_comments(const std::vector<std::string>& comments)
{
    vorbis_comments::CommentSlots slots;
    for (const std::string& comment : comments)
        vorbis_comments::add_comment(slots, comment.data(), comment.size());
    std::string keys[5], values[5];
    int count = vorbis_comments::build_info(slots, "/music/album/song.ogg", "OGG", keys, values);
    Pairs pairs;
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(keys[i], values[i]);
    return pairs;
}

struct MappingCase {
    const char* what;
    std::vector<std::string> comments;
    Pairs pairs;
};

TEST(VorbisComments, MapToSongInformation)
{
    const MappingCase cases[] = {
        {"no comments", {}, {{"File", "song.ogg"}, {"Format", "OGG"}}},
        {"track goes into a full title",
         {"TITLE=Song", "VERSION=Live", "ALBUM=Disc", "ARTIST=Band", "PERFORMER=Solo", "GENRE=Rock",
          "TRACKNUMBER=3"},
         {{"Title", "3 - Song (Live)"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Performer", "Solo"},
          {"Format", "OGG"}}},
        {"title and track", {"TITLE=Song", "TRACK=3"}, {{"Title", "Song"}, {"Track", "3"}, {"Format", "OGG"}}},
        {"description and date",
         {"DESCRIPTION=Text", "DATE=2001"},
         {{"File", "song.ogg"}, {"Description", "Text"}, {"Date", "2001"}, {"Format", "OGG"}}},
        {"empty value is ignored", {"title=First", "title="}, {{"Title", "First"}, {"Format", "OGG"}}},
        {"later value replaces", {"TITLE=One", "name=Two"}, {{"Title", "Two"}, {"Format", "OGG"}}},
        {"field names ignore case",
         {"tItLe=Song", "Genre=Rock"},
         {{"Title", "Song"}, {"Genre", "Rock"}, {"Format", "OGG"}}},
        {"comment is a description",
         {"COMMENT=Note", "COPYRIGHT=Me", "LOCATION=Here"},
         {{"File", "song.ogg"}, {"Description", "Note"}, {"Copyright", "Me"}, {"Location", "Here"},
          {"Format", "OGG"}}},
        {"extras stop at four pairs",
         {"ALBUM=Disc", "ARTIST=Band", "DESCRIPTION=Text", "COPYRIGHT=Me", "DATE=2001"},
         {{"File", "song.ogg"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Description", "Text"},
          {"Format", "OGG"}}},
        {"track without a title is dropped when full",
         {"ALBUM=Disc", "ARTIST=Band", "PERFORMER=Solo", "TRACK=3"},
         {{"File", "song.ogg"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Performer", "Solo"},
          {"Format", "OGG"}}},
        {"unknown fields and names without '='",
         {"ENCODER=x", "TITLE", "TRACKNUMBER", "ARTISTS=Many"},
         {{"File", "song.ogg"}, {"Format", "OGG"}}},
        {"genre waits for room",
         {"ALBUM=Disc", "ARTIST=Band", "PERFORMER=Solo", "GENRE=Rock"},
         {{"File", "song.ogg"}, {"Album", "Disc"}, {"Artist", "Band"}, {"Performer", "Solo"},
          {"Format", "OGG"}}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(map_comments(c.comments), c.pairs);
    }
}

TEST(VorbisComments, ReadsOnlyTheGivenLength)
{
    vorbis_comments::CommentSlots slots;
    const char text[] = "TITLE=Songwriter";
    vorbis_comments::add_comment(slots, text, strlen("TITLE=Song"));
    EXPECT_EQ(slots.title, "Song");
}

TEST(VorbisComments, PathWithoutSlashIsTheFileName)
{
    vorbis_comments::CommentSlots slots;
    std::string keys[5], values[5];
    ASSERT_EQ(vorbis_comments::build_info(slots, "plain.flac", "FLAC", keys, values), 2);
    EXPECT_EQ(values[0], "plain.flac");
    EXPECT_EQ(values[1], "FLAC");
}

}  // namespace
