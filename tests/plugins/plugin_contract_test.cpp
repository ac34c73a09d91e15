// The entry-point contract, checked on every plug-in of the registry: starts
// of unplayable files fail, and every entry point is harmless with no song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "player/plugin.h"
#include "player/plugin_registry.h"
#include "plugins/codec_test_support.h"

namespace {

namespace fs = std::filesystem;

// Names to offer each plug-in's can_handle, formats with a firm header first.
const char* const kCandidateNames[] = {
    "song.mp3",  "song.ogg",  "song.flac", "song.wv",   "song.tta",  "song.m4a",  "song.aac",
    "song.nsf",  "song.spc",  "song.vgm",  "song.sid",  "song.mid",  "song.ym",   "song.hvl",
    "song.ahx",  "song.sc68", "song.sndh", "song.rad",  "song.d00",  "song.xm",   "song.it",
    "song.mod",  "song.s3m",  "song.adx",  "song.brstm", "song.hes", "song.gbs",  "song.kss",
    "song.ay",   "song.sap",  "song.gym",  "mod.song",  "cust.song", "mdat.song",
};

// Header bytes left of a real file for the truncated case.
constexpr size_t kTruncatedBytes = 16;
// Fills tried on a file cut in half before giving up on its end.
constexpr int kHalfFileFills = 32;

// What the tests know about one registered plug-in. The pointer is the one its registration
// returned; it is never freed here, and the tests for that plug-in share it, so a song left open
// by one would still be open in the next.
struct Subject {
    Plugin* plugin;
    std::string sample_name;  // a name its can_handle takes, empty if none
    std::string fixture;      // a real file of that format under tests/, empty if none
};

// GoogleTest finds this by argument-dependent lookup and prints it in place of a raw byte dump of
// the struct.
void PrintTo(const Subject& subject, std::ostream* out)
{
    *out << subject.plugin->name << " as " << subject.sample_name;
}

// The dot is kept, "song.mp3" giving ".mp3", because that is the form std::filesystem's
// extension() returns and find_fixture compares the two.
std::string extension_of(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The smallest file under tests/ with the same extension that the plug-in
// takes, damaged inputs (in folders named "bad") left out.
std::string find_fixture(Plugin* plugin, const std::string& sample_name)
{
    std::string extension = extension_of(sample_name);
    if (extension.empty() || sample_name.find('.') != sample_name.rfind('.'))
        return {};
    std::string best;
    uintmax_t best_size = 0;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/tests")) {
        if (!entry.is_regular_file() || entry.path().extension() != extension ||
            entry.path().parent_path().filename() == "bad")
            continue;
        std::string path = entry.path().string();
        uintmax_t size = entry.file_size();
        if (size > kTruncatedBytes && plugin->can_handle(path.c_str()) && (best.empty() || size < best_size)) {
            best = path;
            best_size = size;
        }
    }
    return best;
}

const std::vector<Subject>& subjects()
{
    // Built on the first call and then kept, so registration and the directory walks happen once,
    // and the parameterised suite and the registry test see the same records.
    static const std::vector<Subject> all = [] {
        std::vector<Subject> list;
        for (PluginRegistration registration : default_plugin_registrations()) {
            Plugin* plugin = registration();
            if (!plugin)
                continue;
            Subject subject{plugin, {}, {}};
            // The first name taken wins, so the order of kCandidateNames decides which format a
            // plug-in of several formats is tested with.
            for (const char* name : kCandidateNames)
                if (plugin->can_handle(name)) {
                    subject.sample_name = name;
                    break;
                }
            if (!subject.sample_name.empty())
                subject.fixture = find_fixture(plugin, subject.sample_name);
            list.push_back(subject);
        }
        return list;
    }();
    return all;
}

// GoogleTest allows only letters, digits and underscores here and wants unique names. Other
// characters are dropped and the index keeps the results apart: "a b-c" at index 3 becomes
// "abc_3".
std::string test_name(const ::testing::TestParamInfo<Subject>& info)
{
    std::string name;
    for (char c : std::string(info.param.plugin->name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name + "_" + std::to_string(info.index);
}

class PluginContract : public ::testing::TestWithParam<Subject> {
protected:
    void SetUp() override
    {
        // Set before the skip below, because TearDown still runs after a skipped SetUp and its
        // close() reads this pointer.
        plugin = GetParam().plugin;
        if (GetParam().sample_name.empty())
            GTEST_SKIP() << plugin->name << " takes none of the candidate names";
        // Ends a song that an earlier test may have left open in the shared record.
        close();
        // The name of a parameterised test contains a slash followed by the parameter's name, so
        // this makes a folder per test with one subfolder per plug-in, and no two plug-ins write
        // to the same file.
        folder = fs::path(VELMORA_BUILD_DIR) / "plugin_contract" / test_name_here();
        fs::create_directories(folder);
    }
    void TearDown() override { close(); }

    void close()
    {
        if (plugin->close_song)
            plugin->close_song();
    }

    std::string test_name_here() const
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // A file named like the sample name holding `bytes`.
    std::string write_song(const std::vector<uint8_t>& bytes) const
    {
        std::string path = (folder / GetParam().sample_name).string();
        codec_test::write_bytes(path, bytes);
        return path;
    }

    // Starts the file the way the player starts a file from disk.
    bool start(const std::string& path)
    {
        // The disk entry point is preferred and memory is used only without one. Zero or more
        // means the song started, a negative result that it did not.
        return plugin->init_file ? plugin->init_file(path.c_str()) >= 0 : start_from_memory(path);
    }

    bool start_from_memory(const std::string& path)
    {
        // These bytes are freed on return, before the first fill, so a plug-in that reads them
        // during play needs a copy of its own.
        std::vector<uint8_t> bytes = codec_test::read_bytes(path);
        uint8_t none = 0;
        // data() of an empty vector may be null. A pointer to a real byte with length 0 makes the
        // empty case test the length and not a null pointer.
        const uint8_t* data = bytes.empty() ? &none : bytes.data();
        return plugin->init_data(GetParam().sample_name.c_str(), data, static_cast<int>(bytes.size())) >= 0;
    }

    // With no song open every entry point does nothing and says so.
    void expect_idle()
    {
        std::vector<uint8_t> buf(32768);
        // The first round meets whatever the caller left behind, such as a failed start; the
        // second follows two closes in a row, which must leave nothing half open either.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(plugin->fill_buffer(buf.data(), 8192), 0);
            EXPECT_EQ(plugin->fill_buffer(buf.data(), 32768), 0);
            if (plugin->set_position) {
                EXPECT_EQ(plugin->set_position(1000, 0), 0);
                EXPECT_EQ(plugin->set_position(-1000, 0), 0);
            }
            close();
            close();
        }
    }

    // Through every start entry point the plug-in has.
    void expect_start_fails(const std::string& path)
    {
        if (plugin->init_file) {
            EXPECT_LT(plugin->init_file(path.c_str()), 0) << plugin->name << " started " << path;
            expect_idle();
        }
        // Calls the memory path directly, since start() would choose init_file again for a plug-in
        // that has both.
        if (plugin->init_data) {
            EXPECT_FALSE(start_from_memory(path)) << plugin->name << " started " << path << " from memory";
            expect_idle();
        }
    }

    Plugin* plugin = nullptr;
    fs::path folder;
};

TEST_P(PluginContract, EveryEntryPointIsHarmlessWithNoSong)
{
    expect_idle();
}

TEST_P(PluginContract, MissingFileFailsItsStart)
{
    if (!plugin->init_file)
        GTEST_SKIP() << "starts from memory only";
    std::string path = (folder / ("missing_" + GetParam().sample_name)).string();
    // The folder is not deleted after a run, so a file of this name could still be there. Removing
    // one that does not exist is no error.
    fs::remove(path);
    EXPECT_LT(plugin->init_file(path.c_str()), 0);
    expect_idle();
}

TEST_P(PluginContract, EmptyFileFailsItsStart)
{
    expect_start_fails(write_song({}));
}

TEST_P(PluginContract, WrongContentFailsItsStart)
{
    std::string text;
    // The line has 52 characters, so the loop stops after 79 of them, at 4108 bytes: long enough
    // that the refusal has to come from the content and not from a short read.
    while (text.size() < 4096)
        text += "This is a plain text file and no music of any kind.\n";
    expect_start_fails(write_song(std::vector<uint8_t>(text.begin(), text.end())));
}

TEST_P(PluginContract, TruncatedFileFailsItsStart)
{
    if (GetParam().fixture.empty())
        GTEST_SKIP() << "no fixture of this format under tests/";
    std::vector<uint8_t> bytes = codec_test::read_bytes(GetParam().fixture);
    // find_fixture accepts only files longer than this, so the resize cuts and never pads with
    // zeros.
    bytes.resize(kTruncatedBytes);
    expect_start_fails(write_song(bytes));
}

TEST_P(PluginContract, FileCutInHalfPlaysSafely)
{
    if (GetParam().fixture.empty())
        GTEST_SKIP() << "no fixture of this format under tests/";
    std::vector<uint8_t> bytes = codec_test::read_bytes(GetParam().fixture);
    bytes.resize(bytes.size() / 2);
    // Half a file may start or be refused, and both are accepted. What counts is that up to 32
    // fills of 8192 bytes run past the cut without harm, and that no song is left afterwards.
    bool started = start(write_song(bytes));
    std::vector<uint8_t> buf(32768);
    for (int i = 0; started && i < kHalfFileFills; ++i)
        if (plugin->fill_buffer(buf.data(), 8192) == 0)
            break;
    close();
    if (!plugin->close_song) {  // without a close, a failed start ends the song
        EXPECT_FALSE(start(write_song({})));
    }
    expect_idle();
}

TEST_P(PluginContract, CloseTwiceAfterASongLeavesNoSong)
{
    if (GetParam().fixture.empty())
        GTEST_SKIP() << "no fixture of this format under tests/";
    if (!plugin->close_song)
        GTEST_SKIP() << "no close entry point";
    // find_fixture only asked can_handle and never started the file, so a refusal here says
    // nothing about closing.
    if (!start(GetParam().fixture))
        GTEST_SKIP() << "the fixture does not start on its own";
    std::vector<uint8_t> buf(32768);
    plugin->fill_buffer(buf.data(), 8192);
    plugin->close_song();
    plugin->close_song();
    // Closing must drop the song's information pairs too, or the last song's details would outlive
    // it.
    EXPECT_EQ(plugin->info_count, 0);
    expect_idle();
}

// The player logs each song's start and outcome; a plug-in adds at most one
// line of its own to a song that plays well, and writes nothing to stdout.
TEST_P(PluginContract, AGoodSongIsPlayedAndSeekedQuietly)
{
    if (GetParam().fixture.empty())
        GTEST_SKIP() << "no fixture of this format under tests/";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool started = start(GetParam().fixture);
    std::vector<uint8_t> buf(32768);
    for (int i = 0; started && i < kHalfFileFills; ++i) {
        if (i == kHalfFileFills / 2 && plugin->set_position)
            plugin->set_position(1000, 0);
        if (plugin->fill_buffer(buf.data(), 8192) == 0)
            break;
    }
    close();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (!started)
        GTEST_SKIP() << "the fixture does not start on its own: " << log;
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Registry, PluginContract, ::testing::ValuesIn(subjects()), test_name);

TEST(PluginRegistry, EveryRecordIsComplete)
{
    for (const Subject& subject : subjects()) {
        SCOPED_TRACE(subject.plugin->name ? subject.plugin->name : "(no name)");
        // The name is checked with ASSERT because test_name and PrintTo use it unconditionally;
        // the trace above has a fallback so that a record without one can still be reported.
        // Either start entry point is enough for a complete record.
        ASSERT_NE(subject.plugin->name, nullptr);
        EXPECT_NE(subject.plugin->fill_buffer, nullptr);
        EXPECT_NE(subject.plugin->can_handle, nullptr);
        EXPECT_TRUE(subject.plugin->init_file || subject.plugin->init_data);
    }
}

}  // namespace
