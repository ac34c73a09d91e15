// Content detection on buffers built to each test's pattern. Every buffer is
// allocated at exactly the size read, so a read past it is caught.
#include "plugins/uadeplugin/filemagic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using uadeplugin::uade_filemagic;
using Bytes = std::vector<uint8_t>;

void put(Bytes& b, size_t at, const char* text)
{
    std::memcpy(b.data() + at, text, std::strlen(text));
}

void put(Bytes& b, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        b[at++] = v;
}

void put_word(Bytes& b, size_t at, unsigned v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void put_long(Bytes& b, size_t at, uint32_t v)
{
    put_word(b, at, v >> 16);
    put_word(b, at + 2, v & 0xFFFF);
}

// A 31-sample module: two patterns (the census looks at the first only:
// patterns below the largest order entry), sample 0 of 100 words.
Bytes module31(const char* tag)
{
    const unsigned words = 100;
    Bytes b(1084 + 2 * 1024 + 2 * words);
    put_word(b, 20 + 22, words);
    b[20 + 25] = 64;
    put_word(b, 20 + 28, 1);
    b[950] = 2;
    b[953] = 1;
    put(b, 1080, tag);
    return b;
}

// A 15-sample module of the smallest size the analysis takes.
Bytes module15()
{
    Bytes b(600 + 1024 + 1028);
    put_word(b, 20 + 22, 514);
    b[20 + 25] = 64;
    b[470] = 1;
    return b;
}

void cell(Bytes& b, size_t patterns_at, int index, int command, int argument)
{
    b[patterns_at + 4 * size_t(index) + 2] = uint8_t(command);
    b[patterns_at + 4 * size_t(index) + 3] = uint8_t(argument);
}

struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* expected;
    int64_t real_size = -1;  // -1: the buffer's size
};

TEST(FileMagic, NamesEachFormatByItsPattern)
{
    const Case cases[] = {
        {"WAV", [] { Bytes b(44); put(b, 0, "RIFF"); put(b, 8, "WAVEfmt "); put(b, 36, "data"); return b; },
         "reject"},
        {"WAV shorter than its header", [] { Bytes b(43); put(b, 0, "RIFF"); put(b, 8, "WAVEfmt "); return b; },
         ""},
        {"M!K! without analysis", [] { return module31("M!K!"); }, "MOD"},
        {"M&K!", [] { return module31("M&K!"); }, "MOD_NTKAMP"},
        {"N.T.", [] { return module31("N.T."); }, "MOD_NTK2"},
        {"FLT4", [] { return module31("FLT4"); }, "MOD_FLT4"},
        {"EXO8 with a silent sample of volume", [] { Bytes b = module31("EXO8"); b[50 + 25] = 10; return b; },
         "MOD_ADSC8"},
        {"M.K. with finetune, restart 0x7F",
         [] { Bytes b = module31("M.K."); b[20 + 24] = 3; b[951] = 0x7F; return b; }, "MOD"},
        {"M.K. with an extended command", [] { Bytes b = module31("M.K."); cell(b, 1080, 1, 14, 0x12); return b; },
         "MOD_COMP"},
        {"M.K. repeat past the sample", [] { Bytes b = module31("M.K."); put_word(b, 20 + 26, 100); return b; },
         "MOD_DOC"},
        {"M.K. shorter than its size", [] { Bytes b = module31("M.K."); b.resize(1500); return b; }, ""},
        {"12CH", [] { Bytes b(1084); put(b, 1080, "12CH"); return b; }, "MOD_PC"},
        {"6CHN", [] { Bytes b(1084); put(b, 1080, "6CHN"); return b; }, "MOD_PC"},
        {"OCTA", [] { Bytes b(1084); put(b, 1080, "OCTA"); return b; }, "MOD_PC"},
        {"S3M", [] { Bytes b(100); put(b, 44, "SCRM"); return b; }, "S3M"},
        {"SA_old",
         [] { Bytes b(64); put(b, 0, {0x4E, 0xFA, 0, 0x2A, 0x4E, 0xFA, 6, 0xFC, 0x4E, 0xFA, 7, 0x7C}); return b; },
         "SA_old"},
        {"SA-like jumps of another player stop",
         [] { Bytes b(64); put(b, 0, {0x4E, 0xFA, 0, 1, 0x4E, 0xFA, 6, 2, 0x4E, 0xFA, 7, 3}); return b; }, ""},
        {"FRED",
         [] {
             Bytes b(300);
             for (size_t at : {0, 4, 8, 12})
                 put_word(b, at, 0x4EFA);
             put_word(b, 40, 0x4E75);
             put_word(b, 42, 0x47FA);
             put_word(b, 52, 0x4E75);
             return b;
         },
         "FRED"},
        {"MON with its offset past the data",
         [] { Bytes b(64); for (size_t at : {0, 4, 8}) put_word(b, at, 0x4EFA); put_word(b, 2, 0xFFF0); return b; },
         ""},
        {"DW with its offset past the data",
         [] { Bytes b(64); put(b, 0, {0x48, 0xE7, 0xF1, 0xFE, 0x61, 0x00, 0xFF, 0xFF}); return b; }, ""},
        {"DW", [] {
             Bytes b(64);
             put(b, 0, {0x48, 0xE7, 0xF1, 0xFE, 0x61, 0x00, 0x00, 0x10});
             put_word(b, 0x10 + 10, 0x47FA);
             return b;
         }, "DW"},
        {"BP3", [] { Bytes b(64); put(b, 26, "V.3"); return b; }, "BP3"},
        {"BP", [] { Bytes b(64); put(b, 26, "V.2"); return b; }, "BP"},
        {"Hippel TFMX: a NUL after the tag", [] { Bytes b(64); put(b, 0, "TFMX"); return b; }, "HIP"},
        {"Hippel COSO", [] { Bytes b(64); put(b, 0, "COSO"); put(b, 32, "TFMX"); return b; }, "HIPC"},
        {"COSO without its TFMX header", [] { Bytes b(64); put(b, 0, "COSO"); return b; }, ""},
        {"tag table at 36", [] { Bytes b(64); put(b, 36, "RIFFRAFF"); return b; }, "RIFF"},
        {"MMD0 with an offset from the file past the data",
         [] { Bytes b(64); put(b, 0, "MMD0"); put_long(b, 8, 0xFFFFFFF0); return b; }, "MED"},
        {"MMD1 with the OctaMED bit",
         [] { Bytes b(1000); put(b, 0, "MMD1"); put_long(b, 8, 100); b[867] = 0x40; return b; }, "OCTAMED"},
        {"MMD3", [] { Bytes b(64); put(b, 0, "MMD3"); return b; }, "MMD3"},
        {"MMDC goes on to the tag table", [] { Bytes b(64); put(b, 0, "MMDC"); return b; }, "MMDC"},
        {"TFHD", [] { Bytes b(600); put(b, 0, "TFHD"); b[8] = 2; return b; }, "TFHDPro"},
        {"TFMX old layout keeps MDAT",
         [] { Bytes b(600); put(b, 0, "TFMX-SONG "); put(b, 10, "by"); put_long(b, 464, 0x800); return b; },
         "MDAT"},
        {"TFMX 1.5", [] { Bytes b(600); put(b, 0, "tfmx-song "); put(b, 10, "by"); return b; }, "TFMX1.5"},
        {"TFMX step scan past the data",
         [] { Bytes b(600); put(b, 0, "TFMX-SONG"); put_word(b, 320, 0xFFFF); put_word(b, 256, 0xFFFF); return b; },
         "MDAT"},
        {"AHX", [] { Bytes b(64); put(b, 0, "THX"); return b; }, "AHX"},
        {"THX version 2", [] { Bytes b(64); put(b, 0, "THX"); b[3] = 2; return b; }, ""},
        {"LME with its zero byte", [] { Bytes b(64); put(b, 0, "LME"); return b; }, "LME"},
        {"RJP without SMOD", [] { Bytes b(64); put(b, 0, "RJP"); return b; }, ""},
        {"MEXX_TP2 before MEXX", [] { Bytes b(64); put(b, 0, "MEXX_TP2"); return b; }, "TP2"},
        {"MEXX", [] { Bytes b(64); put(b, 0, "MEXX"); return b; }, "TP1"},
        {"YM! is known and not played", [] { Bytes b(64); put(b, 0, "YM!"); return b; }, ""},
        {"a tag longer than the data read", [] { Bytes b(10); put(b, 0, "DIGI Boost"); return b; }, ""},
        {"XPK SQSH", [] { Bytes b(64); put(b, 0, "XPKF"); put_long(b, 4, 56); put(b, 8, "SQSH"); return b; },
         "packed"},
        {"XPK whose size does not match", [] { Bytes b(64); put(b, 0, "XPKF"); put_long(b, 4, 9); put(b, 8, "SQSH"); return b; },
         ""},
        {"15 samples, plain", [] { return module15(); }, "MOD15_UST"},
        {"15 samples with a volume command", [] { Bytes b = module15(); cell(b, 600, 0, 12, 40); return b; },
         "MOD15_MST"},
        {"15 samples with a vibrato", [] { Bytes b = module15(); cell(b, 600, 3, 4, 0x11); cell(b, 600, 4, 6, 1); return b; },
         "MOD15_ST-IV"},
        {"15 samples, file size off by one", [] { return module15(); }, "", 2653},
        {"custom player",
         [] {
             Bytes b(400);
             put_long(b, 0, 0x3F3);
             put(b, 28 + 10, "DELI");
             put_word(b, 28 + 10 + 10, 40);
             put(b, 28 + 40 + 8, {0x80, 0x00, 0x44, 0x55});
             return b;
         },
         "CUST"},
        {"custom player tag too far away",
         [] { Bytes b(400); put_long(b, 0, 0x3F3); put(b, 28 + 64, "DELI"); return b; }, ""},
        {"PUMA", [] { Bytes b(300); put(b, 14 + 80, "patt"); put(b, 14 + 87, " patt"); return b; }, "PUMA"},
    };
    for (const Case& c : cases) {
        const Bytes b = c.make();
        const int64_t real = c.real_size < 0 ? int64_t(b.size()) : c.real_size;
        EXPECT_EQ(uade_filemagic(b.data(), b.size(), real), c.expected) << c.what;
    }
}

// The detection fuzz target's TFMX seeds (a claimed size, then the file)
// from our generator: each form of mdat by its name, Hippel's "TFMX" and NUL as HIP.
TEST(FileMagic, TellsTfmxFormsApart)
{
    const struct {
        const char* seed;
        const char* expected;
    } cases[] = {{"pro", "MDAT"},        {"underscore", "MDAT"}, {"lower", "MDAT"},   {"v1", "TFMX1.5"},
                 {"7v", "TFMX7V"},       {"tfhd7v", "TFHD7V"},   {"hippel", "HIP"}};
    for (const auto& c : cases) {
        std::ifstream in(std::string(VELMORA_TEST_DIR) + "/fixtures/detection_seeds/tfmx_" + c.seed, std::ios::binary);
        const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(seed.size(), 4u) << c.seed;
        const Bytes file(seed.begin() + 4, seed.end());
        EXPECT_EQ(uade_filemagic(file.data(), file.size(), int64_t(file.size())), c.expected) << c.seed;
    }
}

// Every prefix of every pattern above the noise floor: nothing is read past
// the bytes given (ASan), whatever the offsets in them say.
TEST(FileMagic, ShortAndHostileBuffersAreReadInBounds)
{
    Bytes hostile(3100, 0xFF);
    put(hostile, 0, "MMD0");
    for (size_t size = 0; size <= hostile.size(); size += 7) {
        const Bytes cut(hostile.begin(), hostile.begin() + long(size));
        uade_filemagic(cut.data(), cut.size(), int64_t(size));
    }
    for (const char* start : {"TFMX-SONG", "\x4E\xFA\xFF\xFF\x4E\xFA\x00\x00\x4E\xFA", "\x00\x00\x03\xF3"}) {
        Bytes b(3100, 0xFF);
        std::memcpy(b.data(), start, std::strlen(start));
        for (size_t size : {0, 1, 12, 66, 67, 521, 1084, 2652, 3100}) {
            const Bytes cut(b.begin(), b.begin() + long(size));
            uade_filemagic(cut.data(), cut.size(), int64_t(size));
        }
    }
}

TEST(FileMagic, ModuleLengthAndCensus)
{
    Bytes b = module31("M.K.");
    EXPECT_EQ(uadeplugin::modlentest(b.data(), b.size(), 1084), 1084 + 2 * 1024 + 200);
    EXPECT_EQ(uadeplugin::modlentest(b.data(), b.size(), 1000), -1);
    EXPECT_EQ(uadeplugin::modlentest(b.data(), 1083, 1084), -1);
    b[960] = 101;
    EXPECT_EQ(uadeplugin::modlentest(b.data(), b.size(), 1084), -1);

    Bytes p(2048);
    cell(p, 0, 0, 0, 0);       // empty
    cell(p, 0, 1, 0, 0x37);    // arpeggio
    cell(p, 0, 2, 15, 0x7D);   // tempo
    cell(p, 0, 3, 15, 0x06);   // speed
    cell(p, 0, 4, 14, 0x93);   // retrigger
    cell(p, 0, 300, 3, 0x20);  // second pattern: not examined
    uadeplugin::EffectCensus census;
    uadeplugin::modparsing(p.data(), p.size(), 0, 1, &census);
    EXPECT_EQ(census.counts[0], 1);
    EXPECT_EQ(census.largest[0], 0x37);
    EXPECT_EQ(census.counts[14], 1);
    EXPECT_EQ(census.counts[15], 1);
    EXPECT_EQ(census.largest[15], 6);
    EXPECT_EQ(census.counts[16 + 9], 1);
    EXPECT_EQ(census.counts[3], 0);
}

}  // namespace
