// The sc68 plug-in on disks made by our generator: replays in 68000 code that
// write the YM2149 from their play call or from an MFP timer interrupt.
#include "plugins/sc68plugin/sc68plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/sc68plugin/api68.h"
#include "plugins/sc68plugin/sc68_file.h"

namespace {

const std::string kFixtures = VELMORA_TEST_DIR "/fixtures/";
constexpr int kRate = 44100;

Plugin* sc68()
{
    static Plugin* plugin = sc68plugin::get_plugin();
    return plugin;
}

std::string fixture(const char* name)
{
    return kFixtures + name;
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Both channels of `seconds` of output; empty when the song ended first.
std::array<std::vector<int16_t>, 2> render_channels(double seconds)
{
    std::array<std::vector<int16_t>, 2> out;
    std::vector<uint8_t> chunk(8192);
    const size_t frames = size_t(seconds * kRate);
    while (out[0].size() < frames) {
        if (sc68()->fill_buffer(chunk.data(), int(chunk.size())) != int(chunk.size()))
            return {};
        for (size_t i = 0; i < chunk.size(); i += 2)
            out[i / 2 % 2].push_back(int16_t(chunk[i] | chunk[i + 1] << 8));
    }
    for (auto& channel : out)
        channel.resize(frames);
    return out;
}

// The left channel.
std::vector<int16_t> render(double seconds)
{
    return render_channels(seconds)[0];
}

// Frequency from the rising zero crossings of a DC-free tone.
double frequency(const std::vector<int16_t>& pcm)
{
    int crossings = 0;
    for (size_t i = 1; i < pcm.size(); i++)
        crossings += pcm[i - 1] < 0 && pcm[i] >= 0;
    return crossings * double(kRate) / double(pcm.size());
}

double rms(const int16_t* pcm, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; i++)
        sum += double(pcm[i]) * pcm[i];
    return std::sqrt(sum / double(count));
}

std::vector<std::pair<std::string, std::string>> rows()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < sc68()->info_count; i++)
        out.emplace_back(sc68()->info_keys[i], sc68()->info_values[i]);
    return out;
}

TEST(Sc68Plugin, RecordAndNames)
{
    EXPECT_STREQ(sc68()->name, "SC68");
    EXPECT_EQ(sc68()->frequency, 44100);
    EXPECT_EQ(sc68()->channels, 2);
    EXPECT_EQ(sc68()->clockfreq, 336);
    EXPECT_EQ(sc68()->init_data, nullptr);
    EXPECT_TRUE(sc68()->can_handle("music/Tune.SC68"));
    EXPECT_FALSE(sc68()->can_handle("tune.sc6"));
    EXPECT_FALSE(sc68()->can_handle("tune.sndh"));
}

TEST(Sc68Plugin, PlaysEveryTrackAtItsPitchAndEndsAfterTheLast)
{
    ASSERT_EQ(sc68()->init_file(fixture("tone.sc68").c_str()), 0);
    EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{"Song", "Two Tones"},
                                                                          {"Author", "Velmora"}}));
    EXPECT_EQ(sc68()->subtunes, 2);
    EXPECT_EQ(sc68()->length, 3000);  // the whole disk

    // An 8192-byte fill is 2048 frames.
    std::vector<uint8_t> chunk(8192);
    ASSERT_EQ(sc68()->fill_buffer(chunk.data(), 8192), 8192);
    const std::vector<int16_t> first = render(1.5);
    ASSERT_FALSE(first.empty());
    EXPECT_NEAR(frequency(std::vector<int16_t>(first.begin() + kRate / 2, first.end())), 440, 3);
    const std::vector<int16_t> second = render(0.9);  // the disk goes on with track 2
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(frequency(std::vector<int16_t>(second.begin() + kRate / 2, second.end())), 587, 3);
    EXPECT_TRUE(render(1.0).empty());
    EXPECT_EQ(sc68()->fill_buffer(chunk.data(), 8192), 0);
    EXPECT_EQ(sc68()->fill_buffer(chunk.data(), 8192), 0);
    sc68()->close_song();
    EXPECT_EQ(sc68()->info_count, 0);
}

// Level changes of a tone switched on and off, from its loudness in 2 ms windows.
int flips(const std::vector<int16_t>& pcm)
{
    constexpr size_t kWindow = 88;
    int count = 0;
    bool loud = rms(&pcm[0], kWindow) > 2000;
    for (size_t at = 0; at + kWindow <= pcm.size(); at += kWindow) {
        const bool now = rms(&pcm[at], kWindow) > 2000;
        count += now != loud;
        loud = now;
    }
    return count;
}

TEST(Sc68Plugin, TimerInterruptsDriveAReplay)
{
    ASSERT_EQ(sc68()->init_file(fixture("timer.sc68").c_str()), 0);
    const std::vector<int16_t> pcm = render(2.0);
    ASSERT_FALSE(pcm.empty());
    // The timer flips the volume 49.95 times a second.
    EXPECT_NEAR(flips(std::vector<int16_t>(pcm.begin() + kRate, pcm.end())), 50, 3);
    sc68()->close_song();
}

// Replays that set their interrupts up through TOS: Xbtimer's timer A, a
// vertical blank vector from Setexc, the vertical blank queue from Supexec,
// the system timer's etv_timer from Setexc;
// each flips the volume about 50 times a second (none when a check of the
// TOS results failed in init).
TEST(Sc68Plugin, TosCallsSetInterruptsUp)
{
    ASSERT_EQ(sc68()->init_file(fixture("tos.sc68").c_str()), 0);
    EXPECT_EQ(sc68()->subtunes, 5);
    for (int track : {0, 1, 2, 4}) {
        SCOPED_TRACE(track);
        ASSERT_EQ(sc68()->set_position(0, track), 0);
        const std::vector<int16_t> pcm = render(1.5);
        ASSERT_FALSE(pcm.empty());
        EXPECT_NEAR(flips(std::vector<int16_t>(pcm.begin() + kRate / 2, pcm.end())), 50, 3);
    }
    sc68()->close_song();
}

// A Dosound script: loud for 25 vertical blanks, quiet for 25, loud, quiet.
TEST(Sc68Plugin, DosoundPlaysItsScript)
{
    ASSERT_EQ(sc68()->init_file(fixture("tos.sc68").c_str()), 0);
    ASSERT_EQ(sc68()->set_position(0, 3), 0);
    const std::vector<int16_t> pcm = render(2.0);
    ASSERT_FALSE(pcm.empty());
    for (int quarter = 1; quarter < 8; quarter += 2) {
        SCOPED_TRACE(quarter);
        EXPECT_EQ(rms(&pcm[size_t(quarter) * kRate / 4], kRate / 20) > 2000, quarter % 4 == 1);
    }
    sc68()->close_song();
}

// STE tracks play DMA sound in stereo beside the YM; its frame ends clock
// timer A in event mode. A plain ST has no DMA sound.
TEST(Sc68Plugin, SteDmaSoundPlaysInStereo)
{
    ASSERT_EQ(sc68()->init_file(fixture("dma.sc68").c_str()), 0);
    const auto stereo = render_channels(1.0);
    ASSERT_FALSE(stereo[0].empty());
    const std::vector<int16_t> left(stereo[0].begin() + kRate / 4, stereo[0].end());
    EXPECT_NEAR(frequency(left), 500.66, 3);
    EXPECT_GT(rms(left.data(), left.size()), 4000);
    EXPECT_LT(rms(&stereo[1][kRate / 4], kRate / 2), 100);

    ASSERT_EQ(sc68()->set_position(0, 1), 0);
    const std::vector<int16_t> ends = render(1.5);
    ASSERT_FALSE(ends.empty());
    EXPECT_NEAR(flips(std::vector<int16_t>(ends.begin() + kRate / 2, ends.end())), 50, 3);

    ASSERT_EQ(sc68()->set_position(0, 2), 0);
    const auto plain = render_channels(0.5);
    ASSERT_FALSE(plain[0].empty());
    EXPECT_LT(rms(&plain[0][kRate / 4], kRate / 4), 100);
    EXPECT_LT(rms(&plain[1][kRate / 4], kRate / 4), 100);
    sc68()->close_song();
}

// Each track checks what TOS or the STE gives it and plays its tone only when
// all is right; the Microwire track also turns the master volume 12 dB down.
// A track marked YM only runs on an STE; one naming no hardware, on an ST.
TEST(Sc68Plugin, ReplaysFindTosMemoryCookiesMicrowireAndHighMemory)
{
    ASSERT_EQ(sc68()->init_file(fixture("system.sc68").c_str()), 0);
    const std::vector<int16_t> memory = render(1.0);
    ASSERT_FALSE(memory.empty());
    const double full = rms(&memory[kRate / 4], kRate / 4);
    EXPECT_GT(full, 3000);
    // Period 284 of the PAL ST's YM clock (8021247 / 4 Hz): 441.3 Hz.
    EXPECT_NEAR(frequency(std::vector<int16_t>(memory.begin() + kRate / 4, memory.end())), 441.3, 2);
    const struct {
        int subtune;
        const char* name;
        double gain;
    } cases[] = {{1, "STE cookies", 1.0}, {2, "ST cookies", 1.0}, {3, "Microwire", 0.2512}, {4, "High memory", 1.0},
                 {5, "YM-only on the STE", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sc68()->set_position(0, c.subtune), 0);
        const std::vector<int16_t> pcm = render(0.5);
        ASSERT_FALSE(pcm.empty());
        EXPECT_NEAR(rms(&pcm[kRate / 4], kRate / 4) / full, c.gain, 0.03);
    }
    sc68()->close_song();
}

// The machine's RAM is taken from the allocator when a track starts and all
// of it is given back at the close.
TEST(Sc68Engine, MachineMemoryLivesWhileADiskIsOpen)
{
    // Each block carries its size in front of it.
    static size_t in_use = 0;
    sc68plugin::api68_init_t init{0,
                                  [](unsigned size) -> void* {
                                      void* block = std::malloc(size + sizeof(std::max_align_t));
                                      if (!block)
                                          return nullptr;
                                      std::memcpy(block, &size, sizeof size);
                                      in_use += size;
                                      return static_cast<unsigned char*>(block) + sizeof(std::max_align_t);
                                  },
                                  [](void* block) {
                                      unsigned char* start = static_cast<unsigned char*>(block) - sizeof(std::max_align_t);
                                      unsigned size;
                                      std::memcpy(&size, start, sizeof size);
                                      in_use -= size;
                                      std::free(start);
                                  },
                                  "./", nullptr, 0, nullptr};
    sc68plugin::api68_t* api = sc68plugin::api68_init(&init);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(in_use, 0u);
    ASSERT_EQ(sc68plugin::api68_load_file(api, fixture("system.sc68").c_str()), 0);
    ASSERT_EQ(sc68plugin::api68_play(api, 1), 0);
    EXPECT_EQ(in_use, 1u << 20);  // a 1040 ST's megabyte
    ASSERT_EQ(sc68plugin::api68_play(api, 2), 0);
    EXPECT_EQ(in_use, 1u << 20);
    sc68plugin::api68_close(api);
    EXPECT_EQ(in_use, 0u);
    sc68plugin::api68_shutdown(api);
}

// gzip, ICE on the whole file, ICE on the music data alone.
TEST(Sc68Plugin, PackedDisksPlayTheSame)
{
    const std::pair<const char*, const char*> disks[] = {{"tone.sc68", "tone.sc68.gz"},
                                                         {"tone.sc68", "tone.sc68.ice"},
                                                         {"tone.sc68", "music_ice.sc68"},
                                                         {"dma.sc68", "dma.sc68.ice"},
                                                         {"noise.sc68", "noise.sc68.ice"}};
    for (const auto& [plain_name, packed_name] : disks) {
        SCOPED_TRACE(packed_name);
        ASSERT_EQ(sc68()->init_file(fixture(plain_name).c_str()), 0);
        const int length = sc68()->length;
        const auto plain = render_channels(0.5);
        sc68()->close_song();
        ASSERT_FALSE(plain[0].empty());
        ASSERT_EQ(sc68()->init_file(fixture(packed_name).c_str()), 0);
        EXPECT_EQ(render_channels(0.5), plain);
        EXPECT_EQ(sc68()->length, length);
        sc68()->close_song();
    }
}

TEST(Sc68Plugin, SubtunesAreTracksFromOne)
{
    ASSERT_EQ(sc68()->init_file(fixture("tone.sc68").c_str()), 0);
    EXPECT_EQ(sc68()->set_position(0, 1), 0);
    EXPECT_EQ(sc68()->subtune, 1);
    EXPECT_EQ(sc68()->length, 1000);
    EXPECT_EQ(rows()[0], std::make_pair(std::string("Song"), std::string("D 587")));
    const std::vector<int16_t> pcm = render(0.8);
    EXPECT_NEAR(frequency(std::vector<int16_t>(pcm.begin() + kRate / 4, pcm.end())), 587, 3);
    sc68()->close_song();
}

// Seeks go to the track under the target on the disk's time line and say
// how far they moved.
TEST(Sc68Plugin, SeeksMoveBetweenTracks)
{
    ASSERT_EQ(sc68()->init_file(fixture("tone.sc68").c_str()), 0);
    EXPECT_EQ(sc68()->set_position(500, 0), 0);        // inside track 1: no move
    EXPECT_EQ(sc68()->set_position(2500, 0), 2000);    // to track 2 at 2 s
    ASSERT_FALSE(render(0.5).empty());  // eleven fills of 2048 frames: 510 ms
    EXPECT_EQ(sc68()->set_position(-2200, 0), -2510);  // from 2.51 s to track 1 at 0
    EXPECT_EQ(sc68()->set_position(60000, 0), 0);      // past the disk
    sc68()->close_song();
    EXPECT_EQ(sc68()->set_position(1000, 0), 0);       // no song
}

TEST(Sc68Plugin, FaultsAndRefusalsEndCleanly)
{
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sc68()->init_file(fixture("faults.sc68").c_str()), -1);  // init never returns
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    sc68()->close_song();
    EXPECT_EQ(sc68()->init_file(fixture("external.sc68").c_str()), -1);
    sc68()->close_song();
    EXPECT_EQ(sc68()->init_file(fixture("missing.sc68").c_str()), -1);
    sc68()->close_song();

    ASSERT_EQ(sc68()->init_file(fixture("untimed.sc68").c_str()), 0);
    EXPECT_EQ(sc68()->length, 200000);
    EXPECT_FALSE(render(0.2).empty());
    sc68()->close_song();
}

TEST(Sc68Engine, ReplayFaultsStopTheirTrack)
{
    sc68plugin::api68_init_t init{0, [](unsigned size) { return std::malloc(size); }, std::free, "./", nullptr, 0,
                                  nullptr};
    sc68plugin::api68_t* api = sc68plugin::api68_init(&init);
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(sc68plugin::api68_load_file(api, fixture("faults.sc68").c_str()), 0);
    EXPECT_EQ(sc68plugin::api68_play(api, 2), -1);  // reads outside the machine
    ASSERT_EQ(sc68plugin::api68_play(api, 3), 0);   // init returns, play is illegal
    std::vector<uint8_t> buffer(4 * 2048);
    int status = 0;
    for (int i = 0; i < 50 && !(status & sc68plugin::kApi68End); i++)
        status = sc68plugin::api68_process(api, buffer.data(), 2048);
    EXPECT_TRUE(status & sc68plugin::kApi68End);
    sc68plugin::api68_shutdown(api);
}

TEST(Sc68File, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = read_bytes(fixture("tone.sc68"));
    ASSERT_TRUE(sc68plugin::parse_sc68(good));
    for (size_t size = 0; size < good.size(); size++) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
        sc68plugin::parse_sc68(cut);  // refused or not, read in bounds
    }
    std::vector<uint8_t> lying = good;
    const size_t data = std::string(lying.begin(), lying.end()).find("SCDA");
    ASSERT_NE(data, std::string::npos);
    lying[data + 4] = lying[data + 5] = lying[data + 6] = lying[data + 7] = 0xFF;
    EXPECT_FALSE(sc68plugin::parse_sc68(lying));
    std::vector<uint8_t> no_chunk = good;
    no_chunk[0x40] = 'X';
    EXPECT_FALSE(sc68plugin::parse_sc68(no_chunk));
    std::vector<uint8_t> packed = read_bytes(fixture("tone.sc68.gz"));
    packed.resize(packed.size() / 2);
    EXPECT_FALSE(sc68plugin::parse_sc68(packed));
}

}  // namespace
