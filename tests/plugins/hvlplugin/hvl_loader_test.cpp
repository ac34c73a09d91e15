#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

Tune small_tune(bool hvl)
{
    Tune t;
    t.hvl = hvl;
    t.version = hvl ? 1 : 2;
    t.positions = {{{1, 2, 0, 0}, {0, 0, 0, 0}}, {{2, 1, 0, 0}, {3, 0, 0, 0}}};
    t.tracks = {{}, {{25, 1, 0xC, 0x20}, {}, {27, 0, 0xA, 0x01}}, {{30, 2}, {}, {}, {32, 1, 0xF, 4}}};
    Instrument a = square_lead();
    Instrument b;
    b.name = "b";
    b.plist = {{1, 2, false, {1, 4}, {3, 0x11}}, {5, 1, true, {0xC, 0}, {0x30, 0}}};
    t.instruments = {a, b};
    t.subsongs = {1};
    return t;
}

Tune busy_tune_as(bool hvl)
{
    Tune t = busy_tune();
    t.hvl = hvl;
    t.version = hvl ? 1 : 0;
    return t;
}

struct LoadCase {
    const char* what;
    std::function<void(Tune&)> describe;
    std::function<void(std::vector<uint8_t>&)> patch;
    bool accepted;
};

void none(std::vector<uint8_t>&) {}
void keep(Tune&) {}

class HvlLoaderTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(HvlLoaderTable, RefusesOrAccepts)
{
    for (bool hvl : {false, true}) {
        Tune t = small_tune(hvl);
        GetParam().describe(t);
        std::vector<uint8_t> bytes = write_tune(t);
        GetParam().patch(bytes);
        TunePtr tune = parse(bytes);
        EXPECT_EQ(bool(tune), GetParam().accepted) << GetParam().what << (hvl ? " (HVL)" : " (AHX)");
        if (tune)
            render(tune.get(), 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HvlLoaderTable,
    ::testing::Values(
        LoadCase{"a valid file", keep, none, true},
        LoadCase{"an unknown signature", keep, [](std::vector<uint8_t>& b) { b[0] = 'X'; }, false},
        LoadCase{"a version too new", keep, [](std::vector<uint8_t>& b) { b[3] = b[0] == 'H' ? 2 : 3; }, false},
        LoadCase{"zero positions", [](Tune& t) { t.positions.clear(); }, none, false},
        LoadCase{"1000 positions", [](Tune& t) { t.positions.resize(1000, t.positions[0]); }, none, true},
        LoadCase{"1001 positions", [](Tune& t) { t.positions.resize(1001, t.positions[0]); }, none, false},
        LoadCase{"a track length of 0", [](Tune& t) { t.track_length = 0; }, none, false},
        LoadCase{"a track length of 64", [](Tune& t) { t.track_length = 64; }, none, true},
        LoadCase{"a track length of 65", [](Tune& t) { t.track_length = 65; }, none, false},
        LoadCase{"64 instruments", [](Tune& t) { t.instruments.resize(64, t.instruments[1]); }, none, true},
        LoadCase{"65 instruments", [](Tune& t) { t.instruments.resize(65, t.instruments[1]); }, none, false},
        LoadCase{"a wave length of 7", [](Tune& t) { t.instruments[0].wave_length = 7; }, none, true},
        LoadCase{"a playlist waveform of 7", [](Tune& t) { t.instruments[1].plist[0].waveform = 7; }, none, true},
        LoadCase{"envelope frames of 0",
                 [](Tune& t) {
                     for (Instrument& in : t.instruments)
                         in.attack_frames = in.decay_frames = in.release_frames = in.sustain_frames = 0;
                 },
                 none, true},
        LoadCase{"a note of 63", [](Tune& t) { t.tracks[1][0].note = 63; }, none, true},
        LoadCase{"positions naming unstored tracks", [](Tune& t) { t.positions[0].track = {200, 255, 9, 3}; }, none,
                 true},
        LoadCase{"a subsong past the last position", [](Tune& t) { t.subsongs = {7}; }, none, true},
        LoadCase{"a names offset past the end", keep,
                 [](std::vector<uint8_t>& b) { b[4] = 0xFF, b[5] = 0xFF; }, true},
        LoadCase{"unterminated names", keep, [](std::vector<uint8_t>& b) { b.pop_back(), b.back() = 'x'; }, true},
        LoadCase{"no instruments", [](Tune& t) { t.instruments.clear(); }, none, true}));

TEST(HvlLoader, RefusesChannelCountsAboveSixteen)
{
    Tune t = small_tune(true);
    t.channels = 16;
    EXPECT_TRUE(load(t));
    t.channels = 17;
    EXPECT_FALSE(load(t));
    t.channels = 67;
    EXPECT_FALSE(load(t));
}

TEST(HvlLoader, HvlStereoAboveFourIsClamped)
{
    Tune t = small_tune(true);
    t.stereo = 9;
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->default_stereo, 4);
    EXPECT_EQ(tune->default_pan_left, 0);
    EXPECT_EQ(tune->default_pan_right, 255);
}

TEST(HvlLoader, EveryTruncationOfAValidFileIsRefusedOrSafe)
{
    for (bool hvl : {false, true}) {
        std::vector<uint8_t> bytes = write_tune(small_tune(hvl));
        size_t names = size_t(bytes[4]) << 8 | bytes[5];
        for (size_t size = 0; size < bytes.size(); ++size) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
            TunePtr tune = parse(cut);
            // Only the names may be missing: they read as empty or cut texts.
            EXPECT_EQ(bool(tune), size >= names) << size;
            if (tune)
                render(tune.get(), 2);
        }
    }
}

TEST(HvlLoader, DamagedFilesLoadAndPlaySafely)
{
    // Random bytes changed in valid files: whatever loads must play, seek and
    // simulate within its buffers (the sanitizers watch).
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (bool hvl : {false, true}) {
        const std::vector<uint8_t> valid = write_tune(busy_tune_as(hvl));
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> bytes = valid;
            bytes[6 + next() % 10] = uint8_t(next());  // a header field
            for (int i = 0; i < 3; ++i)
                bytes[next() % bytes.size()] = uint8_t(next());
            TunePtr tune = parse(bytes);
            if (!tune)
                continue;
            render(tune.get(), 3);
            hvl_SkipTo(tune.get(), 200);
            hvl_GetSongLength(tune.get(), tune->subsong_count);
        }
    }
}

TEST(HvlLoader, FieldRulesOfTheHeader)
{
    Tune t = small_tune(true);
    t.restart = 2;  // equal to the position count
    t.subsongs = {1, 2, 0};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->restart, 1);
    EXPECT_EQ(tune->subsongs[0], 1);
    EXPECT_EQ(tune->subsongs[1], 0);  // past the last position
    EXPECT_EQ(tune->subsongs[2], 0);
}

TEST(HvlLoader, NamesRunningOutGiveEmptyNames)
{
    Tune t = small_tune(false);
    std::vector<uint8_t> bytes = write_tune(t);
    bytes.resize(bytes.size() - 2);  // "b\0" of the second instrument
    TunePtr tune = parse(bytes);
    ASSERT_TRUE(tune);
    EXPECT_STREQ(tune->name, "test tune");
    EXPECT_STREQ(tune->instruments[1].name, "square");
    EXPECT_STREQ(tune->instruments[2].name, "");
}

TEST(HvlLoader, LongNamesAreCutTo127Characters)
{
    Tune t = small_tune(true);
    t.name = std::string(200, 'n');
    t.instruments[0].name = std::string(130, 'i');
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(std::string(tune->name), std::string(127, 'n'));
    EXPECT_EQ(std::string(tune->instruments[1].name), std::string(127, 'i'));
    EXPECT_STREQ(tune->instruments[2].name, "b");
}

TEST(HvlLoader, AhxTrackZeroNotStored)
{
    Tune t = small_tune(false);
    t.omit_track0 = true;
    t.tracks[0] = {{40, 1}};  // not written
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->tracks[0][0].note, 0);
    EXPECT_EQ(tune->tracks[1][0].note, 25);
    EXPECT_EQ(tune->tracks[2][3].fx, 0xF);
}

TEST(HvlLoader, AhxVersion0KeepsTheLowNibbleOfCommand4)
{
    Tune t = small_tune(false);
    t.version = 0;
    t.instruments[1].plist[0] = {1, 2, false, {4, 0}, {0x34, 0x21}};
    t.instruments[1].plist[1] = {1, 2, false, {0, 4}, {0x34, 0x21}};
    TunePtr tune = load(t);
    ASSERT_TRUE(tune);
    const hvl_plist_entry* e = tune->instruments[2].plist.entries;
    EXPECT_EQ(e[0].fx_param[0], 0x04);
    EXPECT_EQ(e[0].fx_param[1], 0x21);
    EXPECT_EQ(e[1].fx_param[0], 0x34);
    EXPECT_EQ(e[1].fx_param[1], 0x01);
}

TEST(HvlLoader, AhxStereoSettingChoosesPanAndGain)
{
    const int left[] = {128, 96, 64, 32, 0};
    const int right[] = {128, 160, 193, 225, 255};
    const int gain[] = {71 * 256 / 100, 72 * 256 / 100, 194, 85 * 256 / 100, 256};
    for (int stereo = 0; stereo <= 4; ++stereo) {
        TunePtr tune = load(small_tune(false), 44100, stereo);
        ASSERT_TRUE(tune);
        EXPECT_EQ(tune->default_pan_left, left[stereo]);
        EXPECT_EQ(tune->default_pan_right, right[stereo]);
        EXPECT_EQ(tune->mixing_gain, gain[stereo]);
        EXPECT_EQ(tune->voices[0].pan, uint32_t(left[stereo]));
        EXPECT_EQ(tune->voices[1].pan, uint32_t(right[stereo]));
        EXPECT_EQ(tune->voices[2].pan, uint32_t(right[stereo]));
        EXPECT_EQ(tune->voices[3].pan, uint32_t(left[stereo]));
    }
}

TEST(HvlLoader, LoadsFromAFileAndRefusesAMissingOne)
{
    init_tables();
    std::string path = save_file("loader_test.hvl", write_tune(small_tune(true)));
    TunePtr tune(hvl_LoadTune(path.c_str(), 44100, 2));
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->instrument_count, 2);
    EXPECT_FALSE(TunePtr(hvl_LoadTune("no-such-file.hvl", 44100, 2)));
    std::remove(path.c_str());
    hvl_FreeTune(nullptr);
}

}  // namespace
}  // namespace hvltest
