#include "plugins/timidityplugin/smf_meta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/smf/smf_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(int tracks)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(tracks), 0, 96};
}

// A track chunk around the events, with the length given or the right one.
Bytes track(const Bytes& events, long length = -1)
{
    const uint32_t n = length < 0 ? uint32_t(events.size()) : uint32_t(length);
    Bytes out{'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

SmfMeta scan(const Bytes& bytes)
{
    return scan_smf_meta(bytes.data(), bytes.size());
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

TEST(SmfMeta, FirstTextAndCopyrightInFileOrder)
{
    smf::Song song;
    song.tracks.resize(2);
    song.tracks[0].note(0, 10, 0, 60);
    song.tracks[0].text(5, "first");
    song.tracks[0].text(6, "second");
    song.tracks[1].copyright(0, "(c) one");
    song.tracks[1].copyright(1, "(c) two");
    const Bytes bytes = smf::write(song);
    const SmfMeta meta = scan(bytes);
    EXPECT_EQ(meta.text, "first");
    EXPECT_EQ(meta.copyright, "(c) one");
    ASSERT_EQ(meta.copyright_types.size(), 2u);
    for (size_t at : meta.copyright_types) {
        EXPECT_EQ(bytes[at - 1], 0xFF);
        EXPECT_EQ(bytes[at], 0x02);
    }

    song.tracks[0].events.clear();
    song.tracks[1].events.clear();
    const SmfMeta none = scan(smf::write(song));
    EXPECT_FALSE(none.text);
    EXPECT_FALSE(none.copyright);
    EXPECT_TRUE(none.copyright_types.empty());
}

TEST(SmfMeta, EventsOfEveryKindAreStepped)
{
    const Bytes events{
        0x00, 0x90, 60,   100,              // note on
        0x10, 62,   100,                    // running status
        0x00, 0xC0, 5,                      // program: one data byte
        0x00, 5,                            // running program change
        0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, // sysex
        0x81, 0x00, 0xFF, 0x03, 0x02, 'T', 'N', // track name, two-byte delta
        0x00, 0xFF, 0x01, 0x04, 'w', 'o', 'r', 'd',
        0x00, 0xFF, 0x02, 0x01, 'c',
    };
    const SmfMeta meta = scan(join({header(1), track(join({events, kEnd}))}));
    EXPECT_EQ(meta.text, "word");
    EXPECT_EQ(meta.copyright, "c");
}

TEST(SmfMeta, RiffWrappedFiles)
{
    const Bytes smf = join({header(1), track(join({{0x00, 0xFF, 0x01, 0x01, 'x'}, kEnd}))});
    const uint32_t n = uint32_t(smf.size());
    const Bytes riff = join({{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a',
                              uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)},
                             smf});
    EXPECT_EQ(smf_header_offset(riff.data(), riff.size()), 20);
    EXPECT_EQ(scan(riff).text, "x");
}

TEST(SmfMeta, DamagedDataIsSafe)
{
    const Bytes text{0x00, 0xFF, 0x01, 0x01, 'x'};
    struct Case {
        const char* what;
        Bytes bytes;
        bool text;
    };
    const Case cases[] = {
        {"no header", Bytes{'R', 'I', 'F', 'F', 1, 2, 3}, false},
        {"empty", Bytes{}, false},
        {"header only", header(1), false},
        {"track longer than the file", join({header(1), track(text, 1000)}), true},
        {"meta longer than the track", join({header(1), track({0x00, 0xFF, 0x01, 0x7F, 'x'})}), false},
        {"five-byte delta", join({header(1), track(join({{0x80, 0x80, 0x80, 0x80, 0x00}, text}))}), false},
        {"data byte without status", join({header(1), track(join({{0x00, 0x40, 0x40}, text}))}), false},
        {"found before the damage",
         join({header(2), track(join({text, kEnd})), track({0x00, 0xFF, 0x02, 0x09})}), true},
        {"unknown chunk skipped",
         join({header(1), {'J', 'U', 'N', 'K', 0, 0, 0, 2, 'a', 'b'}, track(join({text, kEnd}))}), true},
        {"chunk length past the track", join({header(1), track({}, 2), track(join({text, kEnd}))}),
         false},
        {"end of track ends the track", join({header(1), track(join({kEnd, text}))}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(scan(c.bytes).text), c.text) << c.what;
}

}  // namespace
