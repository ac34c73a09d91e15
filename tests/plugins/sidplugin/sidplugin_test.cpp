#include "plugins/sidplugin/sidplugin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/sidplugin/psid_fixtures.h"
#include "plugins/sidplugin/sid_fingerprint.h"

namespace {

namespace fs = std::filesystem;
constexpr int kChunkBytes = 8192;

std::string fingerprint_hex(const std::vector<uint8_t>& file)
{
    uint8_t digest[16];
    if (!sidplugin::sid_fingerprint(file.data(), file.size(), digest))
        return "";
    std::string text;
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        text += byte;
    }
    return text;
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each test runs in a folder of its own, where it may put a song-length
// database before the plug-in registers.
class SidPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        work_ = home_ / (std::string("sid_") + test->name());
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::current_path(work_);
    }
    void TearDown() override
    {
        fs::current_path(home_);
        fs::remove_all(work_);
    }

    Plugin* Register()
    {
        Plugin* plugin = sidplugin::get_plugin();
        EXPECT_NE(plugin, nullptr);
        return plugin;
    }

    int Start(Plugin* plugin, const std::string& fixture)
    {
        file_ = read_fixture(fixture);
        EXPECT_FALSE(file_.empty()) << fixture;
        return plugin->init_data(("music/" + fixture).c_str(), file_.data(), int(file_.size()));
    }

    static std::vector<uint8_t> Render(Plugin* plugin, size_t bytes)
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> chunk(kChunkBytes);
        while (out.size() < bytes) {
            const int got = plugin->fill_buffer(chunk.data(), kChunkBytes);
            EXPECT_EQ(got, kChunkBytes);
            if (got != kChunkBytes)
                break;
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        out.resize(std::min(out.size(), bytes));
        return out;
    }

    fs::path home_, work_;
    std::vector<uint8_t> file_;
};

int16_t sample_at(const std::vector<uint8_t>& pcm, size_t i)
{
    return int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
}

bool has_sound(const std::vector<uint8_t>& pcm)
{
    for (size_t i = 0; i < pcm.size() / 2; i++)
        if (std::abs(sample_at(pcm, i)) > 1000)
            return true;
    return false;
}

// The largest difference of two equally long renders, or INT_MAX.
int max_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return INT_MAX;
    int most = 0;
    for (size_t i = 0; i < a.size() / 2; i++)
        most = std::max(most, std::abs(sample_at(a, i) - sample_at(b, i)));
    return most;
}

std::vector<std::pair<std::string, std::string>> info_of(const Plugin* plugin)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < plugin->info_count; i++)
        rows.emplace_back(plugin->info_keys[i], plugin->info_values[i]);
    return rows;
}

TEST_F(SidPluginTest, RecordAndNames)
{
    Plugin* plugin = Register();
    EXPECT_STREQ(plugin->name, "sidplay");
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 1);
    EXPECT_EQ(plugin->clockfreq, 384);
    EXPECT_EQ(plugin->init_file, nullptr);
    EXPECT_EQ(plugin->close_song, nullptr);
    EXPECT_NE(plugin->init_data, nullptr);
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"tune.sid", true},       {"/c64/a.b.sid", true}, {"tune.SID", true}, {"tune.Sid", true},
        {"sid", false},           {"tune.sid.gz", false}, {"x.sid/y.mp3", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin->can_handle(c.name) != 0, c.taken) << c.name;
}

TEST_F(SidPluginTest, StartsAtTheStartSongWithInformationFromTheHeader)
{
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(plugin->subtunes, 3);
    EXPECT_EQ(plugin->subtune, 1);  // start song 2
    EXPECT_EQ(plugin->length, -1);  // no database
    const auto rows = info_of(plugin);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("Name"), std::string("Three Tones")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("Author"), std::string("Velmora")));
    EXPECT_EQ(rows[2], std::make_pair(std::string("Copyright"), std::string("2026 Velmora")));
    // The speed the engine found for the start song.
    EXPECT_EQ(rows[3], std::make_pair(std::string("Speed"), std::string("50 Hz VBI (PAL)")));
    EXPECT_EQ(rows[4], std::make_pair(std::string("Format"), std::string("PlaySID one-file format (PSID)")));

    // No name in the header: the entry's base name; no copyright: no row.
    ASSERT_EQ(Start(plugin, "tones_v2_ntsc.sid"), 0);
    EXPECT_EQ(plugin->subtune, 0);
    const auto unnamed = info_of(plugin);
    ASSERT_EQ(unnamed.size(), 4u);
    EXPECT_EQ(unnamed[0], std::make_pair(std::string("File"), std::string("tones_v2_ntsc.sid")));
    EXPECT_EQ(unnamed[1].first, "Author");
    EXPECT_EQ(unnamed[2].first, "Speed");
    EXPECT_EQ(unnamed[3].first, "Format");
}

TEST_F(SidPluginTest, RejectedDataLeavesNoSong)
{
    Plugin* plugin = Register();
    const std::vector<uint8_t> tune = read_fixture("tones_v1.sid");
    const std::string text = "not a tune at all, just some text of a fair length to read";
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(text.begin(), text.end()),
        std::vector<uint8_t>(tune.begin(), tune.begin() + 60),
        std::vector<uint8_t>(1, 'P'),
    };
    uint8_t chunk[kChunkBytes];
    for (const auto& data : bad) {
        EXPECT_EQ(plugin->init_data("bad.sid", data.data(), int(data.size())), -1);
        EXPECT_EQ(plugin->fill_buffer(chunk, kChunkBytes), 0);
        EXPECT_EQ(plugin->set_position(0, 1), 0);
        EXPECT_EQ(plugin->fill_buffer(chunk, kChunkBytes), 0);
    }
    EXPECT_EQ(plugin->init_data("empty.sid", nullptr, 0), -1);

    // Every cut of a tune either loads or is refused; neither crashes.
    for (size_t size = 1; size < tune.size(); size++) {
        const std::vector<uint8_t> cut(tune.begin(), tune.begin() + long(size));
        const int result = plugin->init_data("cut.sid", cut.data(), int(size));
        EXPECT_TRUE(result == 0 || result == -1) << size;
        if (result == -1) {
            EXPECT_EQ(plugin->fill_buffer(chunk, kChunkBytes), 0) << size;
        }
    }
}

TEST_F(SidPluginTest, SubtuneLengthsComeFromTheDatabase)
{
    const std::string v1 = fingerprint_hex(read_fixture("tones_v1.sid"));
    const std::string ntsc = fingerprint_hex(read_fixture("tones_v2_ntsc.sid"));
    ASSERT_FALSE(v1.empty());
    write_text("Songlengths.txt", "[Database]\r\n; /tones_v1.sid\r\n" + v1 +
                                      "=0:45 4:15(G)\r\n; /tones_v2_ntsc.sid\r\n" + ntsc +
                                      "=0:01 0:02 0:03\r\n");
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(plugin->length, 255000);
    EXPECT_EQ(plugin->set_position(0, 0), 0);
    EXPECT_EQ(plugin->subtune, 0);
    EXPECT_EQ(plugin->length, 45000);
    EXPECT_EQ(plugin->set_position(0, 2), 2);  // the line lists two times only
    EXPECT_EQ(plugin->length, -1);

    ASSERT_EQ(Start(plugin, "tones_v2_ntsc.sid"), 0);
    EXPECT_EQ(plugin->length, 1000);
    plugin->set_position(0, 2);
    EXPECT_EQ(plugin->length, 3000);

    // The same tune in a version 2 file flagged PAL has the version 1 key.
    ASSERT_EQ(Start(plugin, "tones_v2_pal.sid"), 0);
    EXPECT_EQ(plugin->length, 45000);

    std::vector<uint8_t> unlisted = read_fixture("tones_v2_pal.sid");
    set_be32(unlisted, psid::kSpeed, 1);
    ASSERT_EQ(plugin->init_data("unlisted.sid", unlisted.data(), int(unlisted.size())), 0);
    EXPECT_EQ(plugin->length, -1);
}

// An RSID tune with the BASIC flag: the one-line program 10 GOTO 10 at $0801.
std::vector<uint8_t> basic_tune()
{
    std::vector<uint8_t> file(0x7C, 0);
    std::memcpy(file.data(), "RSID", 4);
    set_be16(file, psid::kVersion, 2);
    set_be16(file, psid::kDataOffset, 0x7C);
    set_be16(file, psid::kSongs, 1);
    set_be16(file, psid::kStartSong, 1);
    set_be16(file, psid::kFlags, 0x0002 | 0x0004 | 0x0010);  // BASIC, PAL, 6581
    const uint8_t program[] = {0x01, 0x08, 0x09, 0x08, 10, 0, 0x89, '1', '0', 0, 0, 0};
    file.insert(file.end(), program, program + sizeof program);
    return file;
}

// Stand-ins for the ROMs. The BASIC one is NOPs that slide into a loop that
// plays a sawtooth on the first voice, so whatever entry the tune's start
// takes, the sound says that it ran. The KERNAL one slides into a loop too;
// its interrupts return at once.
std::vector<uint8_t> basic_stand_in()
{
    std::vector<uint8_t> rom(8192, 0xEA);
    const uint8_t tone[] = {0xA9, 0x0F, 0x8D, 0x18, 0xD4,   // volume 15
                            0xA9, 0x20, 0x8D, 0x01, 0xD4,   // frequency
                            0xA9, 0x09, 0x8D, 0x05, 0xD4,   // attack, decay
                            0xA9, 0xF0, 0x8D, 0x06, 0xD4,   // sustain
                            0xA9, 0x21, 0x8D, 0x04, 0xD4,   // sawtooth, gate
                            0x4C, 0xFD, 0xBF};              // JMP $BFFD
    std::copy(std::begin(tone), std::end(tone), rom.end() - sizeof tone);
    return rom;
}

std::vector<uint8_t> kernal_stand_in()
{
    std::vector<uint8_t> rom(8192, 0xEA);
    const uint8_t loop[] = {0x4C, 0xE0, 0xFF};  // $FFE0: JMP $FFE0
    std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x1FE0);
    rom[0x1FF0] = 0x40;  // RTI
    const uint8_t vectors[] = {0xF0, 0xFF, 0x00, 0xE0, 0xF0, 0xFF};  // NMI, reset, IRQ
    std::copy(std::begin(vectors), std::end(vectors), rom.begin() + 0x1FFA);
    return rom;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// libsidplayfp has no BASIC of its own: such a tune played silence.
TEST_F(SidPluginTest, BasicTuneNeedsTheRomImages)
{
    const std::vector<uint8_t> tune = basic_tune();
    const struct {
        std::vector<const char*> roms;  // written before the plug-in registers
        const char* missing;            // what the log line names, or nullptr when it starts
    } cases[] = {
        {{}, "\"basic\", \"kernal\""},
        {{"basic"}, "\"kernal\""},
        {{"kernal", "chargen"}, "\"basic\""},
        {{"kernal", "basic"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "all there");
        for (const char* name : {"kernal", "basic", "chargen"})
            fs::remove(name);
        for (const char* name : c.roms)
            write_bytes(name, std::string(name) == "basic"     ? basic_stand_in()
                              : std::string(name) == "kernal" ? kernal_stand_in()
                                                              : std::vector<uint8_t>(4096, 0x55));
        Plugin* plugin = Register();
        testing::internal::CaptureStderr();
        const int started = plugin->init_data("music/basic.sid", tune.data(), int(tune.size()));
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.missing) {
            EXPECT_EQ(started, -1);
            EXPECT_NE(log.find("sidplugin::init_data - "), std::string::npos) << log;
            EXPECT_NE(log.find(c.missing), std::string::npos) << log;
            EXPECT_EQ(plugin->fill_buffer(std::vector<uint8_t>(kChunkBytes).data(), kChunkBytes), 0);
        } else {
            ASSERT_EQ(started, 0) << log;
            EXPECT_TRUE(has_sound(Render(plugin, 44100 * 2)));
        }
    }
}

// A ROM image of the wrong size is not one.
TEST_F(SidPluginTest, RomImagesOfTheWrongSizeAreMissing)
{
    write_bytes("basic", basic_stand_in());
    std::vector<uint8_t> kernal = kernal_stand_in();
    kernal.push_back(0);
    write_bytes("kernal", kernal);
    Plugin* plugin = Register();
    const std::vector<uint8_t> tune = basic_tune();
    EXPECT_EQ(plugin->init_data("basic.sid", tune.data(), int(tune.size())), -1);
}

TEST_F(SidPluginTest, LowerCaseDatabaseNameOnlyWhenTheUsualOneIsMissing)
{
    const std::string v1 = fingerprint_hex(read_fixture("tones_v1.sid"));
    write_text("songlengths.txt", "[Database]\n" + v1 + "=0:10 0:20 0:30\n");
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(plugin->length, 20000);

    write_text("Songlengths.txt", "[Database]\n" + v1 + "=0:11 0:21 0:31\n");
    plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(fs::exists("Songlengths.txt") && fs::exists("songlengths.txt"), true);
    EXPECT_EQ(plugin->length, 21000);

    write_text("Songlengths.txt", "not a database\n" + v1 + "=0:12 0:22 0:32\n");
    plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(plugin->length, -1);
}

TEST_F(SidPluginTest, NoSeekingInsideASong)
{
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    const std::vector<uint8_t> reference = Render(plugin, 4 * kChunkBytes);
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    const std::vector<uint8_t> first = Render(plugin, 2 * kChunkBytes);
    EXPECT_EQ(plugin->set_position(1000, 0), 0);
    EXPECT_EQ(plugin->set_position(-1000, 0), 0);
    EXPECT_EQ(plugin->subtune, 1);
    std::vector<uint8_t> played = first;
    const std::vector<uint8_t> rest = Render(plugin, 2 * kChunkBytes);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_LE(max_difference(played, reference), 1);
}

// sidplayfp, the command-line player over the same library, with reSID,
// fast interpolation, mono at 44100 Hz, no power-on delay and no configuration of
// its own, renders the plug-in's samples: bit for bit on a process's first
// start, within one step after it (the library dithers with the C library's
// random numbers).
std::vector<uint8_t> sidplayfp_render(const std::string& fixture, int song, int seconds)
{
    const std::string wav = "ref_" + fixture + std::to_string(song) + ".wav";
    const std::string command = "HOME=" + fs::current_path().string() +
                                " sidplayfp --delay=0 --resid -rif -m -f44100 -p16 -t" + std::to_string(seconds) +
                                " -o" + std::to_string(song) + " -w" + wav + " " + kFixtures + fixture +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    const size_t bytes = size_t(seconds) * 44100 * 2;
    if (file.size() < bytes)
        return {};
    // The samples end the file, behind the WAV header.
    return std::vector<uint8_t>(file.end() - long(bytes), file.end());
}


TEST_F(SidPluginTest, AudioEqualsSidplayfp)
{
    if (std::system("command -v sidplayfp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sidplayfp is not installed";
    Plugin* plugin = Register();
    constexpr int kSeconds = 2;
    const struct {
        const char* fixture;
        int songs;
    } tunes[] = {{"tones_v1.sid", 3}, {"tones_v2_pal.sid", 3}, {"tones_v2_ntsc.sid", 3}, {"rsid_tones.sid", 3}};
    for (const auto& t : tunes) {
        for (int song = 1; song <= t.songs; song++) {
            const std::vector<uint8_t> expected = sidplayfp_render(t.fixture, song, kSeconds);
            ASSERT_FALSE(expected.empty()) << t.fixture << " song " << song;
            ASSERT_EQ(Start(plugin, t.fixture), 0);
            EXPECT_EQ(plugin->set_position(0, song - 1), song - 1);
            const std::vector<uint8_t> ours = Render(plugin, expected.size());
            EXPECT_LE(max_difference(ours, expected), 1) << t.fixture << " song " << song;
            EXPECT_TRUE(has_sound(ours)) << t.fixture << " song " << song;
        }
    }
}

// Init runs inside the emulation, so an init that never returns costs only
// silence; the next tune plays normally.
TEST_F(SidPluginTest, InitThatNeverReturnsDoesNotBlock)
{
    Plugin* plugin = Register();
    // The start returns at once (the bound only catches a hang on a
    // loaded machine).
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Start(plugin, "init_loops.sid"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    // Past the thump of the output filter settling, nothing sounds.
    const std::vector<uint8_t> played = Render(plugin, 8 * kChunkBytes);
    EXPECT_FALSE(has_sound(std::vector<uint8_t>(played.end() - kChunkBytes, played.end())));

    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_TRUE(has_sound(Render(plugin, 4 * kChunkBytes)));
}

TEST_F(SidPluginTest, RealC64TunesPlayAndShowTheirFormat)
{
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "rsid_tones.sid"), 0);
    EXPECT_EQ(plugin->subtunes, 3);
    const auto rows = info_of(plugin);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), std::make_pair(std::string("Name"), std::string("Real Tones")));
    EXPECT_EQ(rows.back().first, "Format");
    EXPECT_NE(rows.back().second.find("RSID"), std::string::npos) << rows.back().second;
    EXPECT_TRUE(has_sound(Render(plugin, 4 * kChunkBytes)));
}

// Headers that do not fit their file are refused before the library sees them.
TEST_F(SidPluginTest, LyingHeadersAreRefused)
{
    Plugin* plugin = Register();
    using Edit = void (*)(std::vector<uint8_t>&);
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"data offset past the end", [](auto& f) { set_be16(f, psid::kDataOffset, 0xFFFF); }},
        {"data offset inside the header", [](auto& f) { set_be16(f, psid::kDataOffset, 0x10); }},
        {"no song", [](auto& f) { set_be16(f, psid::kSongs, 0); }},
        {"version 0", [](auto& f) { set_be16(f, psid::kVersion, 0); }},
        {"version 5", [](auto& f) { set_be16(f, psid::kVersion, 5); }},
        {"data past the C64's memory", [](auto& f) { set_be16(f, psid::kLoad, 0xFFF0); }},
        {"no load address behind the header",
         [](auto& f) {
             set_be16(f, psid::kLoad, 0);
             f.resize(0x77);
         }},
        {"magic", [](auto& f) { f[0] = 'X'; }},
    };
    uint8_t chunk[kChunkBytes];
    for (const auto& c : cases) {
        std::vector<uint8_t> file = read_fixture("tones_v1.sid");
        c.edit(file);
        EXPECT_EQ(plugin->init_data("bad.sid", file.data(), int(file.size())), -1) << c.what;
        EXPECT_EQ(plugin->fill_buffer(chunk, kChunkBytes), 0) << c.what;
    }
    std::vector<uint8_t> rsid_v1 = read_fixture("rsid_tones.sid");
    set_be16(rsid_v1, psid::kVersion, 1);
    EXPECT_EQ(plugin->init_data("bad.sid", rsid_v1.data(), int(rsid_v1.size())), -1);
}

std::string md5sum_of(const std::string& path)
{
    const std::string command = "md5sum " + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char text[33] = {};
    const size_t got = std::fread(text, 1, 32, pipe);
    pclose(pipe);
    return got == 32 ? std::string(text) : "";
}

// Current collections key their lengths by the MD5 of the whole file, and
// that file wins over the older one.
TEST_F(SidPluginTest, WholeFileDatabaseIsPreferred)
{
    const std::string whole = md5sum_of(kFixtures + "rsid_tones.sid");
    ASSERT_EQ(whole.size(), 32u);
    const std::string fingerprint = fingerprint_hex(read_fixture("rsid_tones.sid"));
    write_text("Songlengths.txt", "[Database]\n" + fingerprint + "=0:01 0:02 0:03\n");
    Plugin* plugin = Register();
    ASSERT_EQ(Start(plugin, "rsid_tones.sid"), 0);
    EXPECT_EQ(plugin->length, 1000);

    write_text("Songlengths.md5", "[Database]\n; /rsid_tones.sid\n" + whole + "=1:01.500 0:02 0:03\n");
    plugin = Register();
    ASSERT_EQ(Start(plugin, "rsid_tones.sid"), 0);
    EXPECT_EQ(plugin->length, 61000);
    // Keyed by the whole file, the fingerprint no longer finds it.
    ASSERT_EQ(Start(plugin, "tones_v1.sid"), 0);
    EXPECT_EQ(plugin->length, -1);
}

}  // namespace
