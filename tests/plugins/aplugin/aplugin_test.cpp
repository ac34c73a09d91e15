#include "plugins/aplugin/aplugin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugins/aplugin/file_checks.h"
#include "plugins/aplugin/song_trial.h"
#include "plugins/aplugin/tick_span.h"
#include "plugins/codec_test_support.h"

namespace {

using codec_test::all_zero;
using codec_test::files_in;
using codec_test::read_bytes;
using codec_test::run_command;
using codec_test::to_int16;

const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";
const std::string kModules = VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/";
constexpr int kChunk = 8192;

size_t read_le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8);
}
constexpr int kSamplesPerChunk = kChunk / 2;  // 16-bit mono emulator samples

class APlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = aplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { plugin->close_song(); }

    void Open(const std::string& path) { ASSERT_EQ(plugin->init_file(path.c_str()), 0) << path; }

    struct Damage {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Each damaged file fails `check`, and its start fails.
    void ExpectRefused(const std::vector<Damage>& damages, bool (*check)(const std::vector<uint8_t>&))
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "aplugin_test";
        fs::create_directories(folder);
        for (const Damage& damage : damages) {
            EXPECT_FALSE(check(damage.file)) << damage.name;
            const fs::path path = folder / damage.name;
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(damage.file.data()), std::streamsize(damage.file.size()));
            EXPECT_EQ(plugin->init_file(path.c_str()), -1) << damage.name;
        }
    }

    // `total` bytes in calls of `call` bytes.
    std::vector<uint8_t> Render(int total, int call = kChunk)
    {
        std::vector<uint8_t> out(size_t(total), 0x55);
        for (int at = 0; at < total; at += call)
            EXPECT_EQ(plugin->fill_buffer(out.data() + at, call), call);
        return out;
    }

    std::vector<std::pair<std::string, std::string>> Info() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < plugin->info_count; i++)
            rows.emplace_back(plugin->info_keys[i], plugin->info_values[i]);
        return rows;
    }

    Plugin* plugin = nullptr;
};

TEST(TickSpan, EmulatorSamplesBetweenTicks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const double timer_chip = 44100.0 / 1193182.0;
    const struct {
        float refresh;
        double span;
    } cases[] = {
        {70.0f, 630.0},        {560.0f, 78.75},       {4.0f, 11025.0},     {18.2f, 44100.0 / double(18.2f)},
        {44100.0f, 1.0},       {1193180.0f, 44100.0 / 1193180.0},  // more than one tick a sample
        {1e9f, timer_chip},    {inf, timer_chip},     // faster than the PC's timer chip
        {0.0f, 44100.0},       {-3.0f, 44100.0},      {nan, 44100.0},  // no ticks asked for
        {1e-9f, 60 * 44100.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(aplugin::tick_span(c.refresh), c.span) << c.refresh;
}

// Truncating each span made a 560 Hz player tick every 78 samples instead of
// 78.75: one percent too fast.
TEST(TickSpan, ClockKeepsThePlayersRate)
{
    const struct {
        float refresh;
        int ticks;
        int64_t samples;
    } cases[] = {{560.0f, 560, 44100}, {70.0f, 7, 4410}, {1193180.0f, 1193180, 44100}, {18.2f, 182, 441000}};
    for (const auto& c : cases) {
        aplugin::TickClock clock;
        int64_t samples = 0;
        for (int i = 0; i < c.ticks; i++)
            samples += clock.next(c.refresh);
        EXPECT_NEAR(double(samples), double(c.samples), 1.0) << c.refresh;
    }
}

TEST_F(APlugin, RecordAndNames)
{
    EXPECT_STREQ(plugin->name, "adplug");
    // What the emulator renders: 16-bit mono at its own rate.
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 1);
    EXPECT_EQ(plugin->init_data, nullptr);
    for (const char* name :
         {"a.mid", "a.A2M",     "a.a2m", "a.adl", "a.amd", "a.bam", "a.cff", "a.cmf", "a.d00",
          "a.dfm", "a.dmo",     "a.dro", "a.dtm", "a.hsc", "a.hsp", "a.jbm", "a.imf", "a.ksm",
          "a.laa", "a.lds",     "a.m",   "a.mad", "a.mkj", "a.msc", "a.mtk", "a.rad", "a.raw",
          "a.rix", "a.rol",     "a.s3m", "a.sa2", "a.sat", "a.sci", "a.sng", "a.wlf", "a.xad",
          "a.adlib", "dir/A.Xsm", "a.mus", "a.IMS", "a.mdi", "a.got", "a.sop", "a.hsq", "a.sqx",
          "a.sdb", "a.agd",     "a.ha2", "a.rac", "a.bmf"})
        EXPECT_TRUE(plugin->can_handle(name)) << name;
    // Names no player row lists.
    for (const char* name : {"a.midi", "a.xms", "a.mod", "a.xm", "a.vgm", "a.vgz", "a.snd", "imf",
                             "dir.imf/a", ""})
        EXPECT_FALSE(plugin->can_handle(name)) << name;
}

// The samples of a 16-bit WAV file's data chunk.
std::vector<int16_t> wav_samples(const std::string& path)
{
    const std::vector<uint8_t> file = read_bytes(path);
    for (size_t at = 12; at + 8 <= file.size();) {
        const size_t size = read_le16(file, at + 4) | read_le16(file, at + 6) << 16;
        if (std::memcmp(&file[at], "data", 4) == 0 && at + 8 + size <= file.size())
            return to_int16({file.begin() + long(at + 8), file.begin() + long(at + 8 + size)});
        at += 8 + size + (size & 1);
    }
    return {};
}

// The share of 10 ms windows of `ours` found unchanged in `theirs`, moved by
// at most `slack` samples (the moves tried from the last one found outwards).
double share_matching(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs, long slack)
{
    constexpr long kWindow = 441;
    const long end = long(std::min(ours.size(), theirs.size()));
    int windows = 0, matching = 0;
    long last = 0;
    auto matches = [&](long at, long shift) {
        return at + shift >= 0 && at + shift + kWindow <= long(theirs.size()) &&
               std::equal(ours.begin() + at, ours.begin() + at + kWindow, theirs.begin() + at + shift);
    };
    for (long at = 0; at + kWindow <= end; at += kWindow) {
        windows++;
        for (long step = 0; step <= 2 * slack; step++) {
            const long shift = last + (step % 2 ? (step + 1) / 2 : -step / 2);
            if (shift >= -slack && shift <= slack && matches(at, shift)) {
                matching++;
                last = shift;
                break;
            }
        }
    }
    return windows ? double(matching) / windows : 0.0;
}

// Debian's adplay plays each fixture through the same library and emulator
// (satoh, 44100 Hz 16-bit mono, once). It renders 4 samples before the
// first tick and charges them at the player's first rate, so its ticks come
// up to a tick of that rate early (the same notes, moved), and its disk
// writer ends on a whole buffer of 512 samples: 1024 samples of slack.
TEST_F(APlugin, RendersWhatAdplayRenders)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "aplugin_test";
    fs::create_directories(folder);
    for (const std::string& path : files_in(kFixtures)) {
        if (fs::path(path).extension() == ".snd")
            continue; // the timbre bank of tune.mus
        SCOPED_TRACE(path);
        const std::string wav = (folder / (fs::path(path).filename().string() + ".wav")).string();
        ASSERT_TRUE(run_command("adplay -e satoh -O disk -d '" + wav + "' --mono --16bit -f 44100 -o -q '" +
                                path + "' > /dev/null 2>&1"));
        const std::vector<int16_t> theirs = wav_samples(wav);
        Open(path);
        const std::vector<int16_t> ours = to_int16(codec_test::play_bytes(plugin));
        EXPECT_NEAR(double(plugin->length) * 44.1, double(ours.size()), 441.0);
        EXPECT_NEAR(double(ours.size()), double(theirs.size()), 1024.0);
        EXPECT_GT(share_matching(ours, theirs, 1024), 0.9);
    }
}

TEST_F(APlugin, CapturesStartWithTheirInformationAndLength)
{
    const struct {
        const char* file;
        std::vector<std::pair<std::string, std::string>> info;
        int length;
    } cases[] = {
        {"tune.imf",
         {{"Title", "Velmora IMF"}, {"Artist", "Velmora"}, {"Description", "Eight notes"},
          {"Format", "IMF File Format"}},
         2000},
        {"tune.raw", {{"File", "tune.raw"}, {"Format", "Raw AdLib Capture"}}, 2000},
        {"tune.dro", {{"File", "tune.dro"}, {"Format", "DOSBox Raw OPL v0.1"}}, 2000},
        {"tune2.dro", {{"File", "tune2.dro"}, {"Format", "DOSBox Raw OPL v2.0"}}, 2000},
        {"fast.raw", {{"File", "fast.raw"}, {"Format", "Raw AdLib Capture"}}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Open(kFixtures + c.file);
        EXPECT_EQ(Info(), c.info);
        // The library adds up the ticks in single precision: a million of
        // them (fast.raw) come to a few ms more.
        EXPECT_NEAR(plugin->length, c.length, 10);
        EXPECT_EQ(plugin->subtunes, 1);
        EXPECT_EQ(plugin->subtune, 0);
        EXPECT_EQ(plugin->clockfreq, 372);
        EXPECT_FALSE(all_zero(Render(4 * kChunk)));
        plugin->close_song();
        EXPECT_EQ(plugin->info_count, 0);
        EXPECT_EQ(plugin->length, 0);
        EXPECT_EQ(plugin->subtunes, 0);
    }
}

// The three captures hold the same notes with the same timing.
TEST_F(APlugin, SameMusicInThreeFormatsRendersTheSame)
{
    const int bytes = 2 * 44100 * 2;  // two seconds
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> imf = Render(bytes, 4410);
    ASSERT_FALSE(all_zero(imf));
    for (const char* file : {"tune.dro", "tune2.dro"}) {
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 4410), imf) << file;
    }
}

// Tick spans carry over from call to call: how the player cuts the stream
// into requests changes nothing.
TEST_F(APlugin, StreamDoesNotDependOnTheRequestSizes)
{
    const int bytes = 6 * kChunk;
    for (const char* file : {"tune.raw", "tune.imf"}) {
        Open(kFixtures + file);
        const std::vector<uint8_t> whole = Render(bytes, bytes);
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 2 * kChunk), whole) << file;
        Open(kFixtures + file);
        EXPECT_EQ(Render(bytes, 2), whole) << file;  // one emulator sample a call
    }
}

// The RAW timer at divisor 1 asks for more ticks than there are samples.
TEST_F(APlugin, TicksFasterThanSamplesStillRender)
{
    Open(kFixtures + "fast.raw");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(all_zero(Render(8 * kChunk, 4 * kChunk)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(APlugin, RewindPastTheStartStopsThereAndSaysHowFar)
{
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> start = Render(5 * kChunk);
    const int played_ms = 5 * kSamplesPerChunk * 1000 / aplugin::kEmulatorRate;  // 464
    EXPECT_EQ(plugin->set_position(-3000, 0), -played_ms);
    EXPECT_EQ(Render(5 * kChunk), start);
}

TEST_F(APlugin, SeekMovesByTheTimeAsked)
{
    Open(kFixtures + "tune.imf");
    Render(kChunk);
    const int played_ms = kSamplesPerChunk * 1000 / aplugin::kEmulatorRate;
    EXPECT_EQ(plugin->set_position(1000, 0), 1000);
    EXPECT_EQ(plugin->set_position(-400, 0), -400);
    // Long steps do not overflow the position arithmetic.
    EXPECT_EQ(plugin->set_position(100000, 0), 100000);
    // Positions are whole samples, so each step may lose a millisecond.
    EXPECT_NEAR(plugin->set_position(-200000, 0), -(played_ms + 1000 - 400 + 100000), 3);
}

TEST_F(APlugin, SubtuneChangeRewritesTheRowsWithAuthor)
{
    Open(kFixtures + "tune.imf");
    const std::vector<uint8_t> start = Render(2 * kChunk);
    ASSERT_EQ(plugin->info_count, 4);
    EXPECT_EQ(plugin->info_keys[1], "Artist");
    EXPECT_EQ(plugin->set_position(0, 0), 0);
    EXPECT_EQ(plugin->subtune, 0);
    EXPECT_EQ(plugin->info_count, 4);
    EXPECT_EQ(plugin->info_keys[1], "Author");
    EXPECT_EQ(plugin->info_values[1], "Velmora");
    EXPECT_NEAR(plugin->length, 2000, 2);
    EXPECT_EQ(Render(2 * kChunk), start);
}

TEST_F(APlugin, AnS3mWithAdLibInstrumentsPlays)
{
    Open(kModules + "adlib.s3m");
    EXPECT_EQ(Info(), (std::vector<std::pair<std::string, std::string>>{
                          {"Title", "Velmora AdLib S3M"}, {"Format", "Scream Tracker 3.20"}}));
    EXPECT_NEAR(plugin->length, 7680, 2);
    EXPECT_FALSE(all_zero(Render(4 * kChunk)));
}

// AdPlug's S3M loader never stops at the end of the file: damaged patterns
// hung it. Each damage below is refused at once instead.
TEST_F(APlugin, S3mWhosePatternsRunPastTheEndIsRefused)
{
    std::ifstream in(kModules + "adlib.s3m", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(aplugin::s3m_patterns_end_in_file(good));
    const size_t pattern_table = 0x60 + read_le16(good, 0x20) + 2 * read_le16(good, 0x22);
    std::vector<Damage> damages = {{"cut.s3m", {good.begin(), good.begin() + 256}},
                                   {"no_last_row_end.s3m", good},
                                   {"pattern_past_end.s3m", good},
                                   {"huge_pattern_count.s3m", good}};
    damages[1].file.back() = 0x08;  // the last row end becomes a channel byte
    damages[2].file[pattern_table] = 0xFF;
    damages[2].file[pattern_table + 1] = 0xFF;
    damages[3].file[0x24] = 0xFF;
    ExpectRefused(damages, aplugin::s3m_patterns_end_in_file);
}

// AdPlug's SNGPlay player trusts the header's pair count, start and loop:
// a loop past the pairs crashed it in play. Each damage below is refused at
// once instead.
TEST_F(APlugin, SngWhosePairsRunPastTheEndIsRefused)
{
    std::ifstream in(kFixtures + "tune.sng", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(aplugin::sng_pairs_in_file(good));
    const auto with_word = [&](size_t at, unsigned value) {
        std::vector<uint8_t> file = good;
        file[at] = uint8_t(value), file[at + 1] = uint8_t(value >> 8);
        return file;
    };
    const unsigned length = read_le16(good, 4);
    ExpectRefused({{"cut.sng", {good.begin(), good.end() - 2}},
                   {"header_only.sng", {good.begin(), good.begin() + 11}},
                   {"no_pairs.sng", with_word(4, 1)},
                   {"start_past_pairs.sng", with_word(6, length)},
                   {"loop_past_pairs.sng", with_word(8, 0xFFFF)}},
                  aplugin::sng_pairs_in_file);
    // The last pair may be the loop's.
    EXPECT_TRUE(aplugin::sng_pairs_in_file(with_word(8, length - 2)));
    Open(kFixtures + "tune.sng");
    EXPECT_NEAR(plugin->length, 2000, 20);
}

TEST_F(APlugin, FilesNoPlayerTakesFailTheirStart)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "aplugin_test";
    fs::create_directories(folder);
    // Names no player row lists, as the player never offers them.
    for (const char* name : {"tune.midi", "tune.xms"}) {
        fs::copy_file(kFixtures + "tune.imf", folder / name, fs::copy_options::overwrite_existing);
        EXPECT_EQ(plugin->init_file((folder / name).c_str()), -1) << name;
    }
    EXPECT_EQ(plugin->init_file((kModules + "tune.s3m").c_str()), -1);  // samples, no AdLib voice
    EXPECT_EQ(plugin->init_file((kFixtures + "missing.dro").c_str()), -1);
    std::vector<uint8_t> chunk(kChunk);
    EXPECT_EQ(plugin->fill_buffer(chunk.data(), kChunk), 0);
    EXPECT_EQ(plugin->set_position(1000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 1), 0);
    plugin->close_song();
    plugin->close_song();
}

// Resident memory of this process.
size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Files that crash, hang or grow AdPlug in its load or length scan (see
// tools/adlib_fixtures/make_damaged_candidates.py), and two the fuzz target
// found whose players hang when ticked past the song's end, or at a tick the
// library's own length scan never reached (one a day and more away, a minute
// by the playing clock): each start fails within the trial's budget or plays,
// and this process goes on with its memory.
class DamagedAdLibFile : public APlugin, public ::testing::WithParamInterface<std::string> {};

TEST_P(DamagedAdLibFile, FailsOrPlaysWithinBoundedTimeAndMemory)
{
    const size_t resident = resident_bytes();
    const auto start = std::chrono::steady_clock::now();
    if (plugin->init_file(GetParam().c_str()) == 0) {
        codec_test::play_bytes(plugin, 16 * kChunk);
        plugin->set_position(0, 0);
        codec_test::play_bytes(plugin, 16 * kChunk);
        plugin->set_position(1000, 0);  // past the end of some
        codec_test::play_bytes(plugin, 16 * kChunk);
    }
    plugin->close_song();
    const auto budget = std::chrono::milliseconds(aplugin::kSongBudget.milliseconds);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * budget + std::chrono::seconds(2));
    EXPECT_LT(resident_bytes(), resident + (size_t(16) << 20));
    // The next song plays.
    Open(kFixtures + "tune.imf");
    EXPECT_FALSE(all_zero(Render(kChunk)));
}

std::string file_name_of(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bad, DamagedAdLibFile, ::testing::ValuesIn(files_in(kFixtures + "bad")), file_name_of);

}  // namespace
