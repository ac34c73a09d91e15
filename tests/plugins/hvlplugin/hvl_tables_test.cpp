#include <gtest/gtest.h>

#include <vector>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

std::vector<int> wave(const int8_t* start, int length)
{
    return std::vector<int>(start, start + length);
}

const int8_t* unfiltered()
{
    init_tables();
    return hvl_wave_set(32);
}

TEST(HvlTables, Sawtooths)
{
    EXPECT_EQ(wave(unfiltered() + kHvlSawtoothsOffset, 4), (std::vector<int>{-128, -43, 42, 127}));
    const int8_t* saw128 = unfiltered() + kHvlSawtoothsOffset + hvl_wave_offsets[5];
    EXPECT_EQ(saw128[0], -128);
    EXPECT_EQ(saw128[1], -126);
    EXPECT_EQ(saw128[127], 126);
}

TEST(HvlTables, Triangles)
{
    EXPECT_EQ(wave(unfiltered(), 4), (std::vector<int>{0, 127, 0, -128}));
    EXPECT_EQ(wave(unfiltered() + 4, 8), (std::vector<int>{0, 64, 127, 64, 0, -64, -128, -64}));
    const int8_t* tri128 = unfiltered() + hvl_wave_offsets[5];
    EXPECT_EQ(tri128[31], 124);
    EXPECT_EQ(tri128[32], 127);
    EXPECT_EQ(tri128[33], 124);
    EXPECT_EQ(tri128[63], 4);
    EXPECT_EQ(tri128[64], 0);
    EXPECT_EQ(tri128[96], -128);
    EXPECT_EQ(tri128[127], -4);
}

TEST(HvlTables, Squares)
{
    for (int k : {1, 16, 32}) {
        const int8_t* square = unfiltered() + kHvlSquaresOffset + (k - 1) * 128;
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(square[i], i < 128 - 2 * k ? -128 : 127) << "wave " << k << " byte " << i;
    }
}

TEST(HvlTables, WhiteNoiseSeedGivesItsFirstValues)
{
    EXPECT_EQ(wave(unfiltered() + kHvlWhiteNoiseOffset, 10),
              (std::vector<int>{127, 127, -88, -30, 120, 62, 44, -110, 82, -43}));
}

TEST(HvlTables, Panning)
{
    init_tables();
    const int indices[] = {0, 1, 64, 128, 192, 254, 255};
    const uint32_t left[] = {255, 254, 235, 180, 97, 3, 0};
    const uint32_t right[] = {0, 1, 97, 180, 235, 254, 254};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(hvl_pan_left[indices[i]], left[i]) << indices[i];
        EXPECT_EQ(hvl_pan_right[indices[i]], right[i]) << indices[i];
    }
    for (int i = 1; i < 256; ++i) {
        EXPECT_LE(hvl_pan_left[i], hvl_pan_left[i - 1]);
        EXPECT_GE(hvl_pan_right[i], hvl_pan_right[i - 1]);
    }
}

TEST(HvlTables, PeriodsAndVibrato)
{
    init_tables();
    EXPECT_EQ(hvl_period_table[0], 0);
    EXPECT_EQ(hvl_period_table[1], 3424);
    EXPECT_EQ(hvl_period_table[25], 856);
    EXPECT_EQ(hvl_period_table[60], 113);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(hvl_period_table[n], 4 * hvl_period_table[n + 24]) << n;
    for (int n = 13; n <= 24; ++n)
        EXPECT_EQ(hvl_period_table[n], 2 * hvl_period_table[n + 12]) << n;
    EXPECT_EQ(std::vector<int>(hvl_vibrato_table, hvl_vibrato_table + 5), (std::vector<int>{0, 24, 49, 74, 97}));
    EXPECT_EQ(hvl_vibrato_table[8], 180);
    EXPECT_EQ(hvl_vibrato_table[16], 255);
    EXPECT_EQ(hvl_vibrato_table[32], 0);
    EXPECT_EQ(hvl_vibrato_table[48], -255);
}

TEST(HvlTables, FilteredSetsInSinglePrecision)
{
    init_tables();
    // The 8-byte triangle through the first and the last filter of each kind
    // (c = 0.1 and c = 1.225, each operation rounded to single precision).
    auto tri = [](int position) { return wave(hvl_wave_set(position) + hvl_wave_offsets[1], 8); };
    EXPECT_EQ(tri(1), (std::vector<int>{5, 5, 6, 8, 9, 9, 9, 7}));
    EXPECT_EQ(tri(31), (std::vector<int>{-7, 95, 119, 30, 4, -92, -123, -26}));
    EXPECT_EQ(tri(33), (std::vector<int>{2, 66, 123, 46, -23, -86, -128, -64}));
    EXPECT_EQ(tri(63), (std::vector<int>{-50, 55, -52, -75, 41, -47, 43, 85}));
    const int8_t* low_square = hvl_wave_set(1) + kHvlSquaresOffset + 31 * 128;
    const int8_t* high_square = hvl_wave_set(33) + kHvlSquaresOffset + 31 * 128;
    EXPECT_EQ(wave(low_square + 60, 10), (std::vector<int>{-128, -128, -128, -128, -126, -124, -120, -115, -109, -102}));
    EXPECT_EQ(wave(high_square + 60, 10), (std::vector<int>{2, 1, 1, 1, 127, 127, 127, 127, 127, 127}));
}

TEST(HvlTables, AllSetsEqualAnIndependentComputation)
{
    // FNV-1a of the 63 sets as computed apart from this code, every float
    // operation rounded to single precision.
    init_tables();
    uint32_t hash = 0x811C9DC5u;
    for (int8_t byte : hvl_waves)
        hash = (hash ^ uint8_t(byte)) * 0x01000193u;
    EXPECT_EQ(hash, 0xCD10DEC3u);
}

}  // namespace
}  // namespace hvltest
