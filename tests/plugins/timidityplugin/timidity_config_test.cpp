#include "plugins/timidityplugin/timidity_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plugins/timidityplugin/timidity.h"
#include "plugins/timidityplugin/timidity_test_support.h"

namespace timidity_test {
namespace {

const MidToneBankElement* tone(bool drums, int bank, int program)
{
    const MidConfigTables& tables = mid_config_tables();
    const auto& banks = drums ? tables.drumset : tables.tonebank;
    return banks[bank] ? &banks[bank]->tone[program] : nullptr;
}

std::string tone_name(int bank, int program)
{
    const MidToneBankElement* t = tone(false, bank, program);
    return t ? t->name : "(no bank)";
}

const std::vector<std::string>& path()
{
    return mid_config_tables().pathlist;
}

struct Case {
    const char* what;
    std::string text;
    int result;
    std::function<void()> check;
};

class ConfigReader : public InFreshFolder {
protected:
    int read(const std::string& name, const std::string& text)
    {
        write_text(folder / name, text);
        return read_config_file(name.c_str());
    }
};

// A patch line in bank 0 with one option, and the options it leaves.
Case option(const char* what, const std::string& word, int result,
            std::function<void(const MidToneBankElement&)> check = nullptr)
{
    return {what, "bank 0\n5 patch " + word + "\n", result, [check] {
                if (check)
                    check(*tone(false, 0, 5));
            }};
}

int pan_of(const std::string& value)
{
    mid_exit();
    write_text("pan.cfg", "bank 0\n1 p pan=" + value + "\n");
    return read_config_file("pan.cfg") == 0 ? tone(false, 0, 1)->pan : -2;
}

TEST_F(ConfigReader, Lines)
{
    const std::string long_name(300, 'n');
    const std::string long_word(1020, 'a');
    const Case cases[] = {
        {"empty file", "", 0, [] { EXPECT_TRUE(path().empty()); }},
        {"comment", "# dir x\n", 0, [] { EXPECT_TRUE(path().empty()); }},
        {"extension prefix", "#extension dir x\n", 0,
         [] { EXPECT_EQ(path(), std::vector<std::string>{"x"}); }},
        {"comment after words", "dir a #b c\n", 0,
         [] { EXPECT_EQ(path(), std::vector<std::string>{"a"}); }},
        {"separators", "dir\ta\xA0" "b c\n", 0,
         [] { EXPECT_EQ(path(), (std::vector<std::string>{"c", "b", "a"})); }},
        {"dir alone", "dir\n", -2, nullptr},
        {"source alone", "source\n", -2, nullptr},
        {"default", "default piano\n", 0,
         [] { EXPECT_EQ(mid_config_tables().default_instrument, "piano"); }},
        {"default cut to 255", "default " + long_name + "\n", 0,
         [&] { EXPECT_EQ(mid_config_tables().default_instrument, long_name.substr(0, 255)); }},
        {"default with two names", "default a b\n", -2, nullptr},
        {"default without name", "default\n", -2, nullptr},
        {"bank and program", "bank 5\n7 piano.pat\n", 0,
         [] {
             const MidToneBankElement* t = tone(false, 5, 7);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->name, "piano.pat");
             EXPECT_EQ(t->note, -1);
             EXPECT_EQ(t->amp, -1);
             EXPECT_EQ(t->pan, -1);
             EXPECT_EQ(t->strip_loop, -1);
             EXPECT_EQ(t->strip_envelope, -1);
             EXPECT_EQ(t->strip_tail, -1);
             EXPECT_EQ(tone(false, 5, 6)->name, "");
             EXPECT_EQ(tone(false, 0, 7), nullptr);
         }},
        {"drum set", "drumset 3\n35 kick amp=100 note=40\n", 0,
         [] {
             const MidToneBankElement* t = tone(true, 3, 35);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->name, "kick");
             EXPECT_EQ(t->amp, 100);
             EXPECT_EQ(t->note, 40);
             EXPECT_EQ(tone(false, 3, 35), nullptr);
         }},
        {"later line replaces", "bank 0\n1 a amp=5\n1 b\n", 0,
         [] {
             EXPECT_EQ(tone(false, 0, 1)->name, "b");
             EXPECT_EQ(tone(false, 0, 1)->amp, -1);
         }},
        {"bank 127", "bank 127\n", 0, [] { EXPECT_NE(tone(false, 127, 0), nullptr); }},
        {"bank 128", "bank 128\n", -2, nullptr},
        {"drumset -1", "drumset -1\n", -2, nullptr},
        {"bank without digits is 0", "bank x\n3 p\n", 0,
         [] { EXPECT_EQ(tone_name(0, 3), "p"); }},
        {"bank number too large to hold", "bank 99999999999999999999\n", -2, nullptr},
        {"bank without number", "bank\n", -2, nullptr},
        {"program before any bank", "3 p\n", -2, nullptr},
        {"program 127", "bank 0\n127 p\n", 0, [] { EXPECT_EQ(tone_name(0, 127), "p"); }},
        {"program 128", "bank 0\n128 p\n", -2, nullptr},
        {"program digits then text", "bank 0\n12abc p\n", 0,
         [] { EXPECT_EQ(tone_name(0, 12), "p"); }},
        {"program without patch", "bank 0\n12\n", -2, nullptr},
        {"unknown word", "frobnicate 1\n", -2, nullptr},
        {"ignored words",
         "comm x\nHTTPproxy x\nFTPproxy x\nmailaddr x\nopt -EFreverb=0\ntimeout 5\n"
         "copydrumset 1\ncopybank 1\nundef 1\naltassign 1\nsoundfont x.sf2\nfont x\n"
         "progbase 1\nmap x\n",
         0, [] { EXPECT_TRUE(path().empty()); }},
        {"directives are case-sensitive", "Bank 0\n", -2, nullptr},
        {"words after the tenth are ignored",
         "bank 0\n1 p amp=1 amp=2 amp=3 amp=4 amp=5 amp=6 amp=7 amp=8 bogus\n", 0,
         [] { EXPECT_EQ(tone(false, 0, 1)->amp, 8); }},
        {"carriage returns end lines", "bank 1\r\n2 p\r\n", 0,
         [] { EXPECT_EQ(tone_name(1, 2), "p"); }},
        {"last line without line feed", "bank 1\n2 p", 0,
         [] { EXPECT_EQ(tone_name(1, 2), "p"); }},
        {"1024 bytes end a line", "dir " + long_word + "bank 3\n4 p\n", 0,
         [&] {
             EXPECT_EQ(path(), std::vector<std::string>{long_word});
             EXPECT_EQ(tone_name(3, 4), "p");
         }},
        {"a NUL byte ends the line", std::string("bank 2\0junk\n1 p\n", 16), 0,
         [] { EXPECT_EQ(tone_name(2, 1), "p"); }},
        {"syntax error keeps what came before", "bank 1\n5 p\nbogus\n6 q\n", -2,
         [] {
             EXPECT_EQ(tone_name(1, 5), "p");
             EXPECT_EQ(tone_name(1, 6), "");
         }},
        option("amp 800", "amp=800", 0, [](const MidToneBankElement& t) { EXPECT_EQ(t.amp, 800); }),
        option("amp 0", "amp=0", 0, [](const MidToneBankElement& t) { EXPECT_EQ(t.amp, 0); }),
        option("amp 801", "amp=801", -2),
        option("amp with plus sign", "amp=+5", -2),
        option("amp too large to hold", "amp=99999999999999999999", -2),
        option("note 127", "note=127", 0, [](const MidToneBankElement& t) { EXPECT_EQ(t.note, 127); }),
        option("note 128", "note=128", -2),
        option("note without digit", "note=x", -2),
        option("keep env", "keep=env", 0,
               [](const MidToneBankElement& t) { EXPECT_EQ(t.strip_envelope, 0); }),
        option("keep loop", "keep=loop", 0,
               [](const MidToneBankElement& t) { EXPECT_EQ(t.strip_loop, 0); }),
        option("keep tail", "keep=tail", -2),
        option("strip env", "strip=env", 0,
               [](const MidToneBankElement& t) { EXPECT_EQ(t.strip_envelope, 1); }),
        option("strip loop", "strip=loop", 0,
               [](const MidToneBankElement& t) { EXPECT_EQ(t.strip_loop, 1); }),
        option("strip tail", "strip=tail", 0,
               [](const MidToneBankElement& t) { EXPECT_EQ(t.strip_tail, 1); }),
        option("strip other", "strip=all", -2),
        option("option without equals", "amp", -2),
        option("unknown option", "volume=5", -2),
        option("empty key", "=5", -2),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mid_exit();
        EXPECT_EQ(read("case.cfg", c.text), c.result);
        if (c.check)
            c.check();
    }
}

TEST_F(ConfigReader, PanValues)
{
    const std::pair<const char*, int> cases[] = {
        {"left", 0},   {"center", 64}, {"right", 127}, {"-100", 0},   {"-101", 0},
        {"-102", -2},  {"100", 127},   {"0", 63},      {"101", -2},   {"abc", 63},
        {"50x", 95},   {"99999999999999999999", -2},   {"-99999999999999999999", -2},
    };
    for (const auto& [value, pan] : cases)
        EXPECT_EQ(pan_of(value), pan) << value;
}

TEST_F(ConfigReader, DirIsAddedAgainBesideTheFileAsAskedFor)
{
    EXPECT_EQ(read("cfg/timidity.cfg", "dir patches extra\n"), 0);
    EXPECT_EQ(path(), (std::vector<std::string>{"cfg/extra", "cfg/patches", "extra", "patches"}));

    // Found through the search path, the directory part is still the name's own.
    mid_exit();
    write_text(folder / "deep/inner.cfg", "dir p\n");
    add_to_pathlist("deep");
    EXPECT_EQ(read_config_file("inner.cfg"), 0);
    EXPECT_EQ(path(), (std::vector<std::string>{"p", "deep"}));
}

TEST_F(ConfigReader, FilesAreFoundInTheSearchPath)
{
    write_text(folder / "one/a.cfg", "bank 1\n");
    write_text(folder / "two/a.cfg", "bank 2\n");
    EXPECT_EQ(read_config_file("a.cfg"), -1);
    add_to_pathlist("two");
    add_to_pathlist("one");
    EXPECT_EQ(read_config_file("a.cfg"), 0);
    EXPECT_NE(tone(false, 1, 0), nullptr);
    EXPECT_EQ(tone(false, 2, 0), nullptr);
    // The working folder comes first; a name beginning with '/' is not searched.
    write_text(folder / "a.cfg", "bank 3\n");
    EXPECT_EQ(read_config_file("a.cfg"), 0);
    EXPECT_NE(tone(false, 3, 0), nullptr);
    EXPECT_EQ(read_config_file("/a.cfg"), -1);
}

TEST_F(ConfigReader, SourceReadsEachFileWithItsOwnBank)
{
    write_text(folder / "inner.cfg", "4 r\n");
    write_text(folder / "banked.cfg", "bank 6\n1 s\n");
    EXPECT_EQ(read("outer.cfg", "bank 2\nsource missing.cfg inner.cfg banked.cfg\n3 q\n"), 0);
    EXPECT_EQ(tone_name(2, 3), "q");  // the outer file keeps bank 2
    EXPECT_EQ(tone_name(2, 4), "");   // the inner file had no bank of its own
    EXPECT_EQ(tone_name(6, 1), "s");
    EXPECT_EQ(tone_name(6, 3), "");
    EXPECT_EQ(mid_config_tables().nesting, 0);
}

TEST_F(ConfigReader, SelfSourcingEndsAfterFiftyNestedReads)
{
    EXPECT_EQ(read("self.cfg", "dir d\nsource self.cfg\nbank 1\n"), 0);
    EXPECT_EQ(path().size(), 51u);  // the outer read and 50 nested ones
    EXPECT_NE(tone(false, 1, 0), nullptr);
    EXPECT_EQ(mid_config_tables().nesting, 0);
}

TEST_F(ConfigReader, SourcingTwiceIsBoundedToo)
{
    EXPECT_EQ(read("twice.cfg", "dir d\nsource twice.cfg twice.cfg\n"), 0);
    EXPECT_EQ(path().size(), 1000u);
    // The limit counts per outermost read.
    EXPECT_EQ(read_config_file("twice.cfg"), 0);
    EXPECT_EQ(path().size(), 2000u);
}

TEST_F(ConfigReader, ExitEmptiesEverything)
{
    ASSERT_EQ(read("all.cfg", "dir x\ndefault p\nbank 1\n1 a\ndrumset 2\n3 b\n"), 0);
    mid_exit();
    const MidConfigTables& tables = mid_config_tables();
    EXPECT_TRUE(tables.pathlist.empty());
    EXPECT_TRUE(tables.default_instrument.empty());
    EXPECT_EQ(tables.tonebank[1], nullptr);
    EXPECT_EQ(tables.drumset[2], nullptr);
}

}  // namespace
}  // namespace timidity_test
