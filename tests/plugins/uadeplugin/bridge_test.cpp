// The bridge and the plug-in over the scripted stand-in core: song loading
// into emulated memory, commands, the score's messages, and whole songs with
// subsongs, their end and a fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "plugins/uadeplugin/amiga_core.h"
#include "plugins/uadeplugin/uade_bridge.h"
#include "plugins/uadeplugin/uade_flags.h"
#include "plugins/uadeplugin/uadeplugin.h"
#include "scripted_core.h"

namespace {

namespace fs = std::filesystem;
using namespace uadeplugin;
using scripted_core::get_long;

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void put_be32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// An AmigaDOS executable with one code hunk of `longs` longs.
std::vector<uint8_t> hunk_file(uint32_t longs, size_t padding = 0)
{
    std::vector<uint8_t> b;
    for (uint32_t v : {0x3F3u, 0u, 1u, 0u, 0u, longs, 0x3E9u, longs})
        put_be32(b, v);
    b.resize(b.size() + 4 * longs + padding, 0x4E);
    put_be32(b, 0x3F2);
    return b;
}

std::string read_text(uint32_t address)
{
    return std::string(reinterpret_cast<const char*>(scripted_core::memory().data() + address));
}

// Every case in a folder of its own with the files a song start reads.
class UadeBridge : public ::testing::Test {
  protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        work_ = home_ / ("uade_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::current_path(work_);
        write_text("formats.db", "[VGMSTREAM]\nadx\n[UADE]\ncust,mod,tst\n");
        write_text("uaerc", "chipmem_size=4\n");
        write_text("eagleplayer.conf",
                   "# players of the tests\n"
                   "TestPlayer prefixes=tst speed_hack epopt=one epopt=two\n"
                   "custom prefixes=cust,CUST\n");
        write_file("players/TestPlayer", hunk_file(64));
        write_file("score", std::vector<uint8_t>(600, 0x71));
        write_file("music/tst.song", std::vector<uint8_t>(3000, 0x11));
        write_file("music/cust.tune", hunk_file(32));
        scripted_core::set_memory_size(0x200000);
        scripted_core::set_script(nullptr);
        static bool started = false;
        if (!started)
            uade_core_init("uaerc");
        started = true;
    }
    void TearDown() override
    {
        fs::current_path(home_);
        fs::remove_all(work_);
    }

    fs::path home_, work_;
};

TEST_F(UadeBridge, LoadPlacesScorePlayerAndModule)
{
    ASSERT_TRUE(uade_load_song("music/tst.song", "score", "players/TestPlayer"));
    const uint32_t player_size = uint32_t(hunk_file(64).size());
    const uint32_t reloc = ((0x9000 + player_size) & 0x7FFFF000) + 0x4000;
    const uint32_t module = ((reloc + 64 * 4) & 0x7FFFF000) + 0x2000;
    EXPECT_EQ(get_long(0x108), 0x9000u);
    EXPECT_EQ(get_long(0x10C), reloc);
    EXPECT_EQ(get_long(0x100), module);
    EXPECT_EQ(get_long(0x104), 3000u);
    EXPECT_EQ(get_long(0x110), 0x8500u);
    EXPECT_EQ(get_long(0x114), 0x8F00u);
    EXPECT_EQ(get_long(0x12C), 1u);
    EXPECT_EQ(get_long(0x128), 0x400u);
    EXPECT_EQ(read_text(0x400), "music/tst.song");
    EXPECT_EQ(scripted_core::memory()[0x1000], 0x71);
    EXPECT_EQ(scripted_core::memory()[module + 2999], 0x11);
    EXPECT_EQ(scripted_core::calls().stack, 0x1000u);
    EXPECT_EQ(scripted_core::calls().pc, 0x1000u);
    EXPECT_EQ(quit_program, 0);
    EXPECT_EQ(uade_highmem(), 0x200000u);

    // A custom player: no module, the player's path as the name.
    ASSERT_TRUE(uade_load_song("", "score", "music/cust.tune"));
    EXPECT_EQ(get_long(0x104), 0u);
    EXPECT_EQ(read_text(0x400), "music/cust.tune");
}

TEST_F(UadeBridge, LoadFailures)
{
    EXPECT_FALSE(uade_load_song("music/tst.song", "score", ""));
    EXPECT_FALSE(uade_load_song("music/tst.song", "", "players/TestPlayer"));
    EXPECT_FALSE(uade_load_song("music/tst.song", "score", "players/Missing"));
    EXPECT_FALSE(uade_load_song("music/missing", "score", "players/TestPlayer"));
    EXPECT_FALSE(uade_load_song("music/tst.song", "missing-score", "players/TestPlayer"));
    write_file("players/NotHunks", std::vector<uint8_t>(100, 1));
    EXPECT_FALSE(uade_load_song("music/tst.song", "score", "players/NotHunks"));
    // A score running into the player's memory.
    write_file("big-score", std::vector<uint8_t>(0x8001, 0x71));
    EXPECT_FALSE(uade_load_song("music/tst.song", "big-score", "players/TestPlayer"));
    // A module larger than the memory behind the player.
    write_file("music/huge", std::vector<uint8_t>(0x200000, 1));
    EXPECT_FALSE(uade_load_song("music/huge", "score", "players/TestPlayer"));
    // The player may fill the memory from 0x9000 exactly; a byte more is too big.
    const size_t limit = 0x200000 - 0x9000;
    std::vector<uint8_t> exact = hunk_file(16);
    exact.resize(limit, 0);
    write_file("players/Exact", exact);
    EXPECT_TRUE(uade_load_song("", "score", "players/Exact"));
    exact.push_back(0);
    write_file("players/Exact", exact);
    EXPECT_FALSE(uade_load_song("", "score", "players/Exact"));
    // Too little memory refuses the song; the process goes on.
    scripted_core::set_memory_size(0x40000);
    EXPECT_FALSE(uade_load_song("music/tst.song", "score", "players/TestPlayer"));
    scripted_core::set_memory_size(0x200000);
    EXPECT_TRUE(uade_load_song("music/tst.song", "score", "players/TestPlayer"));
}

TEST_F(UadeBridge, RelocationSize)
{
    ASSERT_TRUE(uade_load_song("music/tst.song", "score", "players/TestPlayer"));
    const auto size_of = [](const std::vector<uint8_t>& b) {
        return uade_calc_reloc_size(b.data(), b.data() + b.size());
    };
    EXPECT_EQ(size_of(hunk_file(64)), 256u);
    std::vector<uint8_t> libraries = hunk_file(64);
    libraries[7] = 1;
    EXPECT_EQ(size_of(libraries), 0u);
    std::vector<uint8_t> no_hunks = hunk_file(64);
    no_hunks[11] = 0;
    EXPECT_EQ(size_of(no_hunks), 0u);
    std::vector<uint8_t> cut = hunk_file(64);
    cut.resize(20);
    EXPECT_EQ(size_of(cut), 0u);
    EXPECT_EQ(size_of(hunk_file(0x80000)), 0u);  // as large as the memory
}

TEST_F(UadeBridge, CommandsAndMessages)
{
    ASSERT_TRUE(uade_load_song("music/tst.song", "score", "players/TestPlayer"));
    uade_handle_command(8);
    EXPECT_EQ(get_long(0x118), 1u);
    uade_handle_command(9);
    EXPECT_EQ(get_long(0x12C), 0u);
    uade_handle_command(10);
    EXPECT_EQ(get_long(0x124), 1u);
    uade_handle_command(14);
    EXPECT_EQ(uade_time_critical, 1);
    uade_handle_command(13);  // logged, nothing else

    using scripted_core::send_message;
    send_message(15, {0});
    EXPECT_EQ(uade_time_critical, 0);
    send_message(17);
    EXPECT_EQ(uade_audio_output, 1);

    // File services: names and buffers in emulated memory.
    write_text("players/data.bin", "0123456789");
    std::memcpy(scripted_core::memory().data() + 0x20000, "players/data.bin", 17);
    send_message(14, {0x20000});
    EXPECT_EQ(get_long(0x208), 10u);
    EXPECT_EQ(get_long(0x20C), 0xFFFFFFFFu);
    send_message(12, {0x20000, 0x30000});
    EXPECT_EQ(get_long(0x20C), 10u);
    EXPECT_EQ(read_text(0x30000).substr(0, 10), "0123456789");
    send_message(13, {0x20000, 0x31000, 4, 3});
    EXPECT_EQ(get_long(0x214), 3u);
    EXPECT_EQ(read_text(0x31000).substr(0, 3), "456");
    send_message(13, {0x20000, 0x31000, 400, 3});  // past the end: nothing read
    EXPECT_EQ(get_long(0x214), 0u);
    std::memcpy(scripted_core::memory().data() + 0x20000, "missing", 8);
    scripted_core::put_long(0x20C, 77);
    send_message(12, {0x20000, 0x30000});
    EXPECT_EQ(get_long(0x20C), 77u);  // untouched
    send_message(14, {0x20000});
    EXPECT_EQ(get_long(0x208), 0u);
    send_message(12, {0xFFFFFFF0, 0x30000});  // a name outside memory: logged only

    // The player's options: "eagleoptions" in any case.
    std::memcpy(scripted_core::memory().data() + 0x20000, "EagleOptions", 13);
    send_message(16, {0x20000, 0x32000, 100});
    EXPECT_EQ(get_long(0x20C), 0u);
    add_ep_option("a");
    add_ep_option("bc");
    send_message(16, {0x20000, 0x32000, 100});
    EXPECT_EQ(get_long(0x20C), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&scripted_core::memory()[0x32002])), "bc");
    send_message(16, {0x20000, 0x32000, 4});
    EXPECT_EQ(get_long(0x20C), 0xFFFFFFFFu);
    std::memcpy(scripted_core::memory().data() + 0x20000, "other", 6);
    send_message(16, {0x20000, 0x32000, 100});
    EXPECT_EQ(get_long(0x20C), 0xFFFFFFFFu);
}

// A score that reports subsongs 1 to 3, plays, ends each and faults on request.
struct ScriptedSong {
    std::atomic<int> ends_left{0};
    std::atomic<bool> fault{false};
    std::atomic<int> reported{0};
    void operator()()
    {
        if (!reported.exchange(1)) {
            scripted_core::send_message(5, {1, 3, 1});
            scripted_core::send_message(17);
        }
        scripted_core::emit_frames(256, 1000);
        if (fault.exchange(false))
            uade_song_end("the amiga player did something terribly stupid", 1);
        else if (ends_left > 0 && ends_left-- > 0)
            scripted_core::send_message(2);
    }
};

bool has_sound(const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        if (int16_t(b[i] | b[i + 1] << 8) != 0)
            return true;
    return false;
}

// Fills until one block with sound arrives (the takes before the emulator
// has started its output are silence, at once); false after two seconds.
bool fill_until_sound(Plugin* plugin)
{
    std::vector<uint8_t> block(8192);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (plugin->fill_buffer(block.data(), int(block.size())) == 0)
            return false;
        if (has_sound(block))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Fills until the song ends; false when it has not after two seconds.
bool fill_until_end(Plugin* plugin)
{
    std::vector<uint8_t> block(8192);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (plugin->fill_buffer(block.data(), int(block.size())) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The score's subsong word once the emulator thread has written it.
bool subsong_word_becomes(uint32_t expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (get_long(0x120) != expected) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs before any other song of the plug-in: the machine starts with the
// first song.
TEST_F(UadeBridge, MissingUaercRefusesTheSongAndTheNextPlays)
{
    Plugin* plugin = uadeplugin::get_plugin();
    ScriptedSong song;
    scripted_core::set_script(std::ref(song));
    fs::remove("uaerc");
    EXPECT_EQ(plugin->init_file((work_ / "music/tst.song").c_str()), -1);
    plugin->close_song();
    write_text("uaerc", "chipmem_size=4\n");
    ASSERT_EQ(plugin->init_file((work_ / "music/tst.song").c_str()), 0);
    EXPECT_TRUE(fill_until_sound(plugin));
    plugin->close_song();
}

TEST_F(UadeBridge, PluginPlaysSubsongsToTheEnd)
{
    Plugin* plugin = uadeplugin::get_plugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->name, "uade");
    EXPECT_TRUE(plugin->can_handle("dir/tst.anything"));
    EXPECT_TRUE(plugin->can_handle("song.mod"));
    EXPECT_TRUE(plugin->can_handle("..mod"));
    EXPECT_FALSE(plugin->can_handle("song.MOD"));
    EXPECT_FALSE(plugin->can_handle("song.mp3"));

    ScriptedSong song;
    song.ends_left = 2;
    scripted_core::set_script(std::ref(song));
    ASSERT_EQ(plugin->init_file((work_ / "music/tst.song").c_str()), 0);
    EXPECT_EQ(plugin->info_count, 3);
    EXPECT_EQ(plugin->info_values[0], "tst.song");
    EXPECT_EQ(plugin->info_values[1], "UADE");
    EXPECT_EQ(plugin->info_values[2], "TestPlayer");
    EXPECT_EQ(plugin->clockfreq, 336);
    EXPECT_EQ(plugin->length, -1);
    ASSERT_TRUE(fill_until_sound(plugin));
    EXPECT_EQ(plugin->subtunes, 3);  // the score's 1 to 3

    // Two ends move on through the subsongs; the score hears of each.
    for (int i = 0; i < 200 && plugin->subtune < 2; i++)
        fill_until_sound(plugin);
    EXPECT_EQ(plugin->subtune, 2);
    EXPECT_TRUE(subsong_word_becomes(3));
    // The user picks the first subsong, then the last ends the song.
    EXPECT_EQ(plugin->set_position(5000, 0), 0);
    EXPECT_EQ(plugin->set_position(0, 0), 1);
    EXPECT_EQ(plugin->subtune, 0);
    ASSERT_TRUE(fill_until_sound(plugin));
    EXPECT_TRUE(subsong_word_becomes(1));
    song.ends_left = 3;
    EXPECT_TRUE(fill_until_end(plugin));
    plugin->close_song();
    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
}

// Frames numbered from 1, one a step; the first subsong ends at frame 5000.
struct CountingSong {
    std::atomic<int> frames{0};
    static int16_t left_of(int n) { return int16_t(2 * (n % 8000 + 1)); }
    void operator()()
    {
        if (frames == 0) {
            scripted_core::send_message(5, {1, 3, 1});
            scripted_core::send_message(17);
        }
        const int n = ++frames;
        scripted_core::emit_frames(1, left_of(n) / 2);
        if (n == 5000)
            scripted_core::send_message(2);
    }
};

// A subsong that ends while the hand-off is full of its sound: that sound
// still plays, and the next subsong follows it without a gap.
TEST_F(UadeBridge, SubsongEndKeepsTheSoundBeforeIt)
{
    Plugin* plugin = uadeplugin::get_plugin();
    CountingSong song;
    scripted_core::set_script(std::ref(song));
    ASSERT_EQ(plugin->init_file((work_ / "music/tst.song").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the producer fills the hand-off
    std::vector<uint8_t> take(32768);
    int frame = 0;
    while (frame < 12000) {
        const int got = plugin->fill_buffer(take.data(), int(take.size()));
        ASSERT_GT(got, 0);
        for (int i = 0; i + 3 < got; i += 4, frame++)
            ASSERT_EQ(int16_t(take[size_t(i)] | take[size_t(i) + 1] << 8), CountingSong::left_of(frame + 1))
                << "frame " << frame + 1;
    }
    EXPECT_EQ(plugin->subtune, 1);
    plugin->close_song();
}

TEST_F(UadeBridge, FaultEndsTheSongAndFailedStartsCloseCleanly)
{
    Plugin* plugin = uadeplugin::get_plugin();
    ScriptedSong song;
    scripted_core::set_script(std::ref(song));
    const scripted_core::Calls before = scripted_core::calls();
    ASSERT_EQ(plugin->init_file((work_ / "music/tst.song").c_str()), 0);
    ASSERT_TRUE(fill_until_sound(plugin));
    song.fault = true;
    EXPECT_TRUE(fill_until_end(plugin));
    plugin->close_song();

    // No player for the name; a file of no folder plays from the working one.
    EXPECT_EQ(plugin->init_file((work_ / "music/unknown.xyz").c_str()), -1);
    EXPECT_EQ(plugin->init_file("missing.song"), -1);
    fs::copy_file("music/tst.song", "tst.song");
    ASSERT_EQ(plugin->init_file("tst.song"), 0);
    EXPECT_EQ(read_text(0x400), "./tst.song");
    plugin->close_song();
    std::vector<uint8_t> block(8192);
    EXPECT_EQ(plugin->fill_buffer(block.data(), 8192), 0);

    // The custom player is the song itself.
    ASSERT_EQ(plugin->init_file((work_ / "music/cust.tune").c_str()), 0);
    EXPECT_EQ(plugin->info_values[1], "Amiga Custom");
    EXPECT_EQ(plugin->info_values[2], "custom");
    plugin->close_song();
    // Each song's memory (a core start's or a rebuild's) is released once.
    const scripted_core::Calls& after = scripted_core::calls();
    EXPECT_EQ(after.memory_cleanups - before.memory_cleanups,
              after.memory_inits - before.memory_inits + after.starts - before.starts);
}

}  // namespace
