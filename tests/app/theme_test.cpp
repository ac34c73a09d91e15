#include "app/theme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <string>
#include <unistd.h>

namespace {

// The defaults are stored before Load, so lines in the file replace them and keys that are left
// out keep them. The process id in the file name keeps test processes that share a working folder
// from overwriting each other's file.
Theme theme_from(const std::string& lines)
{
    const std::string name = "theme_" + std::to_string(getpid()) + ".cfg";
    const char* path = name.c_str();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(path, std::ios::binary) << lines;
    Config config;
    config.SetFilename(path);
    store_theme_defaults(config);
    config.Load();
    remove(path);
    return read_theme(config);
}

TEST(Theme, Defaults)
{
    const Theme t = theme_from("");
    EXPECT_EQ(t.screen.colors[kCol0], 0xF8FCF8);
    EXPECT_EQ(t.screen.colors[kCol1], 0x707068);
    EXPECT_EQ(t.screen.colors[kPTitleCol1], 0xA40206);
    EXPECT_EQ(t.screen.colors[kSTitleCol1], 0x000000);
    EXPECT_EQ(t.screen.fixed_font_path, "theme/fixed.font");
    EXPECT_EQ(t.screen.prop_font_path, "");
    EXPECT_EQ(t.screen.background_path, "");
    EXPECT_EQ(t.led_bitmap_path, "theme/leds.bmp");
    EXPECT_EQ(t.directory, "/usr/local");
    EXPECT_EQ(t.hmargin, 4);
    EXPECT_EQ(t.vmargin, 4);
    EXPECT_EQ(t.spacing, 5);
    EXPECT_EQ(t.default_length, 150);
    EXPECT_FALSE(t.cpu_scaling);
    EXPECT_EQ(t.screen.width, 320);
    EXPECT_EQ(t.screen.height, 240);
}

TEST(Theme, Colors)
{
    struct Case {
        const char* text;
        int color;
    };
    // Parsing stops at the first character that is no hex digit, so "12zz" gives 0x12 and
    // "nothing" gives 0. Larger values keep only their low 24 bits: 0xAB123456 loses the AB.
    const Case cases[] = {
        {"a40206", 0xA40206},
        {"0XA40206", 0xA40206},
        {"0xa40206", 0xA40206},
        {"12zz", 0x12},
        {"nothing", 0},
        {"", 0},
        {"0x1FFFFFFFF", 0xFFFFFF}, // masked to 24 bits
        {"0xAB123456", 0x123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_color(c.text), c.color) << c.text;
    const Theme t = theme_from("COL1=0XA40206\nEQ2COL=ffffffff\n");
    EXPECT_EQ(t.screen.colors[kCol1], 0xA40206);
    EXPECT_EQ(t.screen.colors[kEq2Col], 0xFFFFFF);
}

TEST(Theme, KeysAndTheirBounds)
{
    struct Case {
        const char* lines;
        int hmargin, vmargin, spacing, default_length;
        bool cpu_scaling;
    };
    const Case cases[] = {
        {"HMARGIN=10\nVMARGIN=0\nSPACING=2\n", 10, 0, 2, 150, false},
        {"HMARGIN=40\nVMARGIN=40\nSPACING=40\n", 40, 40, 40, 150, false},
        {"HMARGIN=161\nVMARGIN=121\nSPACING=241\n", 160, 120, 240, 150, false},
        {"HMARGIN=-5\nVMARGIN=x\nSPACING=99999999999\n", 0, 0, 240, 150, false},
        {"DEFLENGTH=300\nCPUSCALING=1\n", 4, 4, 5, 300, true},
        {"DEFLENGTH=0\nCPUSCALING=0\n", 4, 4, 5, 1, false},
        {"DEFLENGTH=-40\nCPUSCALING=abc\n", 4, 4, 5, 1, false},
        {"DEFLENGTH=99999999999999\n", 4, 4, 5, 86400, false},
    };
    for (const Case& c : cases) {
        const Theme t = theme_from(c.lines);
        EXPECT_EQ(t.hmargin, c.hmargin) << c.lines;
        EXPECT_EQ(t.vmargin, c.vmargin) << c.lines;
        EXPECT_EQ(t.spacing, c.spacing) << c.lines;
        EXPECT_EQ(t.default_length, c.default_length) << c.lines;
        EXPECT_EQ(t.cpu_scaling, c.cpu_scaling) << c.lines;
    }
}

TEST(Theme, PathsAndDirectory)
{
    const Theme t = theme_from("DIR=/mnt/music\nPROPFONT=theme/prop.font\n"
                               "BACKGROUND=bg.bmp\nLEDBMP=my/leds.bmp\n");
    EXPECT_EQ(t.directory, "/mnt/music");
    EXPECT_EQ(t.screen.prop_font_path, "theme/prop.font");
    EXPECT_EQ(t.screen.background_path, "bg.bmp");
    EXPECT_EQ(t.led_bitmap_path, "my/leds.bmp");
}

// A folder where the theme file belongs is refused with a hint at DIR=; an
// unreadable file is refused with the reason; a readable file is taken.
TEST(Theme, CommandLineThemeFileIsChecked)
{
    char folder[] = "/tmp/theme_testXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/my.cfg";
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fclose(out);

    const std::string refused = theme_file_problem(folder);
    EXPECT_NE(refused.find("is a folder, not a theme file"), std::string::npos);
    EXPECT_NE(refused.find(std::string("DIR=") + folder), std::string::npos);
    EXPECT_NE(theme_file_problem((file + ".missing").c_str()).find("No such file"),
              std::string::npos);
    EXPECT_EQ(theme_file_problem(file.c_str()), "");
    remove(file.c_str());
    rmdir(folder);
}

} // namespace
