// The fingerprint against libsidplayfp's own, which the public song-length
// database is keyed by.
#include "plugins/sidplugin/sid_fingerprint.h"

#include <gtest/gtest.h>
#include <sidplayfp/SidTune.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plugins/sidplugin/psid_fixtures.h"

namespace {

using sidplugin::sid_fingerprint;

std::string hex(const uint8_t digest[16])
{
    std::string text;
    char byte[3];
    for (int i = 0; i < 16; i++) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        text += byte;
    }
    return text;
}

std::string ours(const std::vector<uint8_t>& file)
{
    uint8_t digest[16];
    if (!sid_fingerprint(file.data(), file.size(), digest))
        return "none";
    return hex(digest);
}

std::string reference(const std::vector<uint8_t>& file)
{
    SidTune tune(file.data(), uint_least32_t(file.size()));
    if (!tune.getStatus())
        return std::string("rejected: ") + tune.statusString();
    char md5[SidTune::MD5_LENGTH + 1];
    return tune.createMD5(md5);
}

using Edit = std::function<void(std::vector<uint8_t>&)>;

struct Case {
    const char* what;
    const char* fixture;
    Edit edit;
};

TEST(SidFingerprint, MatchesTheReferenceForOrdinaryAndUnusualHeaders)
{
    const Case cases[] = {
        {"version 1", "tones_v1.sid", nullptr},
        {"version 2, load address 0, PAL", "tones_v2_pal.sid", nullptr},
        {"version 2, NTSC, song 2 on the CIA", "tones_v2_ntsc.sid", nullptr},
        {"clock PAL and NTSC", "tones_v2_pal.sid",
         [](auto& f) { set_be16(f, psid::kFlags, 0x000C); }},
        {"clock unknown", "tones_v2_ntsc.sid", [](auto& f) { set_be16(f, psid::kFlags, 0); }},
        {"version 1, 40 songs: speed bits repeat", "tones_v1.sid",
         [](auto& f) {
             set_be16(f, psid::kSongs, 40);
             set_be32(f, psid::kSpeed, 0x00000005);
         }},
        {"version 2, 40 songs: the last bit serves songs 32 and on", "tones_v2_pal.sid",
         [](auto& f) {
             set_be16(f, psid::kSongs, 40);
             set_be32(f, psid::kSpeed, 0x80000001);
         }},
        {"version 2, PlaySID-specific: speed bits repeat", "tones_v2_pal.sid",
         [](auto& f) {
             set_be16(f, psid::kSongs, 40);
             set_be16(f, psid::kFlags, 0x0006);
             set_be32(f, psid::kSpeed, 0x80000001);
         }},
        {"version 1, init 0: the load address", "tones_v1.sid",
         [](auto& f) { set_be16(f, psid::kInit, 0); }},
        {"load address 0 and init 0: the data's load address", "tones_v2_ntsc.sid",
         [](auto& f) { set_be16(f, psid::kInit, 0); }},
        {"300 songs", "tones_v2_pal.sid", [](auto& f) { set_be16(f, psid::kSongs, 300); }},
        {"version 3, NTSC", "tones_v2_ntsc.sid", [](auto& f) { set_be16(f, psid::kVersion, 3); }},
        {"version 2 header on the version 1 data", "tones_v1.sid",
         [](auto& f) { f = as_version2(f, 0x0004); }},
        {"version 4, NTSC", "tones_v2_ntsc.sid", [](auto& f) { set_be16(f, psid::kVersion, 4); }},
        {"RSID: every song on the CIA", "rsid_tones.sid", nullptr},
        {"RSID, NTSC", "rsid_tones.sid", [](auto& f) { set_be16(f, psid::kFlags, 0x0028); }},
        {"RSID version 3", "rsid_tones.sid", [](auto& f) { set_be16(f, psid::kVersion, 3); }},
        {"RSID needing BASIC keeps init 0", "rsid_tones.sid",
         [](auto& f) {
             set_be16(f, psid::kFlags, 0x0026);
             set_be16(f, psid::kInit, 0);
         }},
        {"RSID with init 0: the load address", "rsid_tones.sid",
         [](auto& f) { set_be16(f, psid::kInit, 0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = read_fixture(c.fixture);
        ASSERT_FALSE(file.empty()) << c.fixture;
        if (c.edit)
            c.edit(file);
        EXPECT_EQ(ours(file), reference(file)) << c.what;
    }
}

TEST(SidFingerprint, ClockFlagAloneChangesIt)
{
    const std::vector<uint8_t> v1 = read_fixture("tones_v1.sid");
    EXPECT_EQ(ours(as_version2(v1, 0x0004)), ours(v1));  // PAL hashes like version 1
    EXPECT_NE(ours(as_version2(v1, 0x0008)), ours(v1));  // NTSC adds a byte
    EXPECT_NE(ours(read_fixture("tones_v2_pal.sid")), ours(read_fixture("tones_v2_ntsc.sid")));

    // Sidplayer data plays at any clock (the library takes such files only
    // from disk, so there is no reference here): its clock bits hash nothing.
    EXPECT_EQ(ours(as_version2(v1, 0x0009)), ours(v1));
    EXPECT_EQ(ours(as_version2(v1, 0x0009)), ours(as_version2(v1, 0x0005)));
}

TEST(SidFingerprint, FilesTooShortToHashHaveNone)
{
    const std::vector<uint8_t> v2 = read_fixture("tones_v2_pal.sid");
    uint8_t digest[16];
    const size_t sizes[] = {0, 10, 0x75, 0x7C, 0x7D};  // no header, no load address
    for (size_t size : sizes)
        EXPECT_FALSE(sid_fingerprint(v2.data(), size, digest)) << size;
    EXPECT_TRUE(sid_fingerprint(v2.data(), 0x7E, digest));

    std::vector<uint8_t> offset_beyond = v2;
    set_be16(offset_beyond, psid::kDataOffset, 0x4000);
    EXPECT_FALSE(sid_fingerprint(offset_beyond.data(), offset_beyond.size(), digest));
}

}  // namespace
