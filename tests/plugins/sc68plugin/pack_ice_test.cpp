// The ICE unpacker on files made by our packer (tools/sc68_fixtures/pack_ice.py)
// from the plain fixtures beside them, and on damaged packed files.
#include "plugins/sc68plugin/pack_ice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/sc68plugin/sc68_file.h"

namespace {

using codec_test::read_bytes;

std::string fixture(const std::string& name)
{
    return VELMORA_TEST_DIR "/fixtures/" + name;
}

std::optional<std::vector<uint8_t>> unpack(const std::vector<uint8_t>& packed)
{
    return sc68plugin::unpack_ice(packed.data(), packed.size());
}

void put_be32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        (*bytes)[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

TEST(PackIce, UnpacksToThePlainFile)
{
    for (const char* name : {"tone.sc68", "timer.sc68", "tos.sc68", "dma.sc68", "noise.sc68"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> packed = read_bytes(fixture(std::string(name) + ".ice"));
        ASSERT_TRUE(sc68plugin::is_ice(packed.data(), packed.size()));
        EXPECT_EQ(unpack(packed), read_bytes(fixture(name)));
    }
}

TEST(PackIce, TheOlderHeaderHasTheSameStream)
{
    std::vector<uint8_t> packed = read_bytes(fixture("tone.sc68.ice"));
    packed[1] = 'c';
    packed[2] = 'e';
    ASSERT_TRUE(sc68plugin::is_ice(packed.data(), packed.size()));
    EXPECT_EQ(unpack(packed), read_bytes(fixture("tone.sc68")));
}

TEST(PackIce, DamagedDataIsRefused)
{
    const std::vector<uint8_t> good = read_bytes(fixture("tone.sc68.ice"));
    ASSERT_GT(good.size(), 40u);
    const uint32_t unpacked = uint32_t(read_bytes(fixture("tone.sc68")).size());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const char* name : {"reference_past_end.ice", "reference_before_start.ice", "literals_before_start.ice",
                             "picture.ice"})
        cases.push_back({name, read_bytes(fixture(std::string("ice_damaged/") + name))});
    cases.push_back({"end cut off", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    cases.push_back({"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    // The bytes read last are gone, the header fixed to match.
    std::vector<uint8_t> short_stream = good;
    short_stream.erase(short_stream.begin() + 12, short_stream.begin() + 20);
    put_be32(&short_stream, 4, uint32_t(short_stream.size()));
    cases.push_back({"stream ends early", short_stream});
    const std::pair<const char*, uint32_t> packed_sizes[] = {
        {"packed size past the file", uint32_t(good.size() + 1)},
        {"packed size of the header", 12},
        {"packed size zero", 0},
        {"packed size huge", 0xFFFFFFFF}};
    for (const auto& [name, size] : packed_sizes) {
        cases.push_back({name, good});
        put_be32(&cases.back().bytes, 4, size);
    }
    const std::pair<const char*, uint32_t> unpacked_sizes[] = {
        {"unpacked size one more", unpacked + 1},
        {"unpacked size one less", unpacked - 1},
        {"unpacked size more than the stream holds", uint32_t(good.size() - 12) * 8 * 47 + 1},
        {"unpacked size over the cap", uint32_t(sc68plugin::kIceMaxUnpacked + 1)},
        {"unpacked size huge", 0xFFFFFFFF}};
    for (const auto& [name, size] : unpacked_sizes) {
        cases.push_back({name, good});
        put_be32(&cases.back().bytes, 8, size);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(unpack(c.bytes));
        EXPECT_FALSE(sc68plugin::parse_sc68(c.bytes));
    }
}

// Any cut of the stream is refused or, when only bits after the data went,
// still unpacks to the whole file; never anything else.
TEST(PackIce, EveryShortenedStreamIsRefusedOrWhole)
{
    const std::vector<uint8_t> good = read_bytes(fixture("tos.sc68.ice"));
    const std::vector<uint8_t> plain = read_bytes(fixture("tos.sc68"));
    int whole = 0;
    for (size_t cut = 1; cut + 12 < good.size(); cut++) {
        std::vector<uint8_t> bytes = good;
        bytes.erase(bytes.begin() + 12, bytes.begin() + 12 + long(cut));
        put_be32(&bytes, 4, uint32_t(bytes.size()));
        const std::optional<std::vector<uint8_t>> out = unpack(bytes);
        if (out) {
            EXPECT_EQ(*out, plain) << cut;
            whole++;
        }
    }
    EXPECT_LE(whole, 1);
}

TEST(PackIce, PackedMusicDataIsUnpackedOncePerTrackSharingIt)
{
    const std::optional<sc68plugin::Sc68Disk> plain = sc68plugin::parse_sc68(read_bytes(fixture("tone.sc68")));
    const std::optional<sc68plugin::Sc68Disk> packed =
        sc68plugin::parse_sc68(read_bytes(fixture("music_ice.sc68")));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(packed);
    ASSERT_EQ(packed->tracks.size(), 2u);
    const sc68plugin::Sc68Track& first = plain->tracks[0];
    const std::vector<uint8_t> music(plain->bytes.begin() + long(first.data_offset),
                                     plain->bytes.begin() + long(first.data_offset + first.data_size));
    for (const sc68plugin::Sc68Track& track : packed->tracks) {
        EXPECT_EQ(track.data_offset, packed->tracks[0].data_offset);
        EXPECT_EQ(std::vector<uint8_t>(packed->bytes.begin() + long(track.data_offset),
                                       packed->bytes.begin() + long(track.data_offset + track.data_size)),
                  music);
    }
}

TEST(PackIce, DamagedPackedMusicDataRefusesTheFile)
{
    std::vector<uint8_t> bytes = read_bytes(fixture("music_ice.sc68"));
    const size_t data = std::string(bytes.begin(), bytes.end()).find("ICE!");
    ASSERT_NE(data, std::string::npos);
    put_be32(&bytes, data + 8, 0x00FFFFFF);
    EXPECT_FALSE(sc68plugin::parse_sc68(bytes));
}

}  // namespace
