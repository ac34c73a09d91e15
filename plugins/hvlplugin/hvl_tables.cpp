#include "plugins/hvlplugin/hvl_tables.h"

#include <cmath>

uint32_t hvl_pan_left[256];
uint32_t hvl_pan_right[256];
int8_t hvl_waves[kHvlWaveSets * kHvlWaveSetSize];
int16_t hvl_vibrato_table[64];

const int16_t hvl_period_table[61] = {
    0,    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  906,
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  453,
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
};

const int hvl_wave_offsets[6] = {0, 4, 12, 28, 60, 124};

namespace {

const uint32_t kWaveLengths[6] = {4, 8, 16, 32, 64, 128};

float clip(float x)
{
    if (x > 127.0f)
        return 127.0f;
    if (x < -128.0f)
        return -128.0f;
    return x;
}

uint32_t rotate_right(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Runs one waveform through the state-variable filter twice: the first pass
// settles it, the second writes the low- and high-pass outputs.
void filter_wave(const int8_t* source, int8_t* low_out, int8_t* high_out, uint32_t length, float c)
{
    float mid = 0.0f;
    float low = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < length; ++i) {
            float x = float(source[i]);
            float high = clip(x - mid - low);
            mid = clip(mid + high * c);
            low = clip(low + mid * c);
            if (pass == 1) {
                low_out[i] = int8_t(low);
                high_out[i] = int8_t(high);
            }
        }
    }
}

void gen_vibrato_table()
{
    for (int i = 0; i < 64; ++i)
        hvl_vibrato_table[i] = int16_t(255.0 * std::sin(2.0 * M_PI * i / 64.0));
}

}  // namespace

const int8_t* hvl_wave_set(int filter_position)
{
    return hvl_waves + (filter_position - 1) * kHvlWaveSetSize;
}

void hvl_GenPanningTables()
{
    float left = float(M_PI / 2);
    float right = 0.0f;
    for (int i = 0; i < 256; ++i) {
        hvl_pan_left[i] = uint32_t(255.0f * std::sin(left));
        hvl_pan_right[i] = uint32_t(255.0f * std::sin(right));
        left = float(double(left) + 0.00613592314453125);
        right = float(double(right) + 0.00613592314453125);
    }
    hvl_pan_left[255] = 0;
    hvl_pan_right[0] = 0;
}

void hvl_GenSawtooth(int8_t* buffer, uint32_t length)
{
    uint32_t step = 256 / (length - 1);
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = int8_t(uint8_t(-128 + int(i * step)));
}

void hvl_GenTriangle(int8_t* buffer, uint32_t length)
{
    int quarter = int(length / 4);
    int d = 128 / quarter;
    int n = 0;
    for (int k = 0; k < quarter; ++k)
        buffer[n++] = int8_t(k * d);
    buffer[n++] = 127;
    for (int k = 1; k < quarter; ++k)
        buffer[n++] = int8_t(128 - k * d);
    for (int k = 0; k < 2 * quarter; ++k)
        buffer[n++] = buffer[k] == 127 ? int8_t(-128) : int8_t(-buffer[k]);
}

void hvl_GenSquare(int8_t* buffer)
{
    for (int wave = 1; wave <= 32; ++wave) {
        int low_bytes = 128 - 2 * wave;
        for (int i = 0; i < 128; ++i)
            *buffer++ = i < low_bytes ? int8_t(-128) : int8_t(127);
    }
}

void hvl_GenWhiteNoise(int8_t* buffer, uint32_t length)
{
    uint32_t state = 0x41595321;
    for (uint32_t i = 0; i < length; ++i) {
        buffer[i] = (state & 0x100) ? int8_t(127) : int8_t(uint8_t(state));
        uint32_t b = rotate_right(state, 5) ^ 0x9A;
        uint32_t a = rotate_right(b, 30);  // left by 2
        uint16_t low = uint16_t(uint16_t(a) ^ uint16_t(uint16_t(b) + uint16_t(a)));
        state = rotate_right((a & 0xFFFF0000u) | low, 3);
    }
}

void hvl_GenFilterWaves(const int8_t* unfiltered, int8_t* low_pass, int8_t* high_pass)
{
    float f = 8.0f;
    for (int k = 0; k < 31; ++k, f += 3.0f) {
        float c = f * 1.25f / 100.0f;
        int8_t* low = low_pass + k * kHvlWaveSetSize;
        int8_t* high = high_pass + k * kHvlWaveSetSize;
        int offset = 0;
        for (int area = 0; area < 2; ++area)
            for (uint32_t length : kWaveLengths) {
                filter_wave(unfiltered + offset, low + offset, high + offset, length, c);
                offset += int(length);
            }
        for (int wave = 0; wave < 32; ++wave, offset += 128)
            filter_wave(unfiltered + offset, low + offset, high + offset, 128, c);
        filter_wave(unfiltered + offset, low + offset, high + offset, kHvlWhiteNoiseLength, c);
    }
}

void hvl_InitReplayer()
{
    hvl_GenPanningTables();
    gen_vibrato_table();
    int8_t* plain = hvl_waves + kHvlUnfilteredSet * kHvlWaveSetSize;
    for (int n = 0; n < 6; ++n)
        hvl_GenSawtooth(plain + kHvlSawtoothsOffset + hvl_wave_offsets[n], kWaveLengths[n]);
    for (int n = 0; n < 6; ++n)
        hvl_GenTriangle(plain + kHvlTrianglesOffset + hvl_wave_offsets[n], kWaveLengths[n]);
    hvl_GenSquare(plain + kHvlSquaresOffset);
    hvl_GenWhiteNoise(plain + kHvlWhiteNoiseOffset, kHvlWhiteNoiseLength);
    hvl_GenFilterWaves(plain, hvl_waves, hvl_waves + (kHvlUnfilteredSet + 1) * kHvlWaveSetSize);
}
