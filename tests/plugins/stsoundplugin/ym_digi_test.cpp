// The sample songs of the YM family: MIX1 (digi-mix) and YM-Tracker files of
// our own writer, read and played.
#include "plugins/stsoundplugin/ym_digi.h"

#include <gtest/gtest.h>

#include <vector>

#include "emu/ym2149/signal_measure.h"
#include "plugins/stsoundplugin/ym_test_support.h"
#include "tools/ym_fixtures/fixture_tunes.h"

namespace ymtest {
namespace {

using signal_measure::frequency;
using signal_measure::rms;
using ymwriter::mix_tune;
using ymwriter::tracker_tune;
using ymwriter::Tune;

TEST(YmDigi, Mix1FilesAreRead)
{
    for (bool signed_bytes : {false, true}) {
        ymfile::Song song = parse_tune(mix_tune(signed_bytes));
        EXPECT_EQ(song.format, ymfile::Format::Mix1);
        EXPECT_TRUE(song.is_digi());
        EXPECT_EQ(song.name, "Digi");
        EXPECT_EQ(song.author, "Velmora");
        ASSERT_EQ(song.blocks.size(), 2u);
        EXPECT_EQ(song.blocks[1].start, 0u);
        EXPECT_EQ(song.blocks[1].length, 40u);
        EXPECT_EQ(song.blocks[1].repeats, 100u);
        EXPECT_EQ(song.blocks[1].rate, 16000u);
        ASSERT_EQ(song.sample.size(), 100u);
        EXPECT_EQ(song.sample[0], 100) << signed_bytes;
        EXPECT_EQ(song.sample[10], -100) << signed_bytes;
    }
}

TEST(YmDigi, TrackerFilesAreRead)
{
    for (const char* id : {"YMT1", "YMT2"}) {
        for (bool interleaved : {false, true}) {
            ymfile::Song song = parse_tune(tracker_tune(id, interleaved));
            EXPECT_EQ(song.format, std::string(id) == "YMT1" ? ymfile::Format::YmT1 : ymfile::Format::YmT2);
            EXPECT_EQ(song.voices, 2);
            EXPECT_EQ(song.frame_count, 25u);
            EXPECT_EQ(song.frame_rate, 50u);
            EXPECT_EQ(song.name, "Tracker");
            ASSERT_EQ(song.cells.size(), 50u);
            EXPECT_EQ(song.cells[0].note, 0);
            EXPECT_EQ(song.cells[0].volume, 63);
            EXPECT_EQ(song.cells[20].rate, 16000);
            EXPECT_EQ(song.cells[11].note, 1);
            EXPECT_EQ(song.cells[41].volume, 0);
            ASSERT_EQ(song.samples.size(), 2u);
            EXPECT_EQ(song.samples[0].data[10], -100);
            // Only YMT2 stores the loop.
            EXPECT_EQ(song.samples[0].loops, std::string(id) == "YMT2") << id;
            EXPECT_FALSE(song.samples[1].loops);
        }
    }
}

TEST(YmDigi, Mix1PlaysItsBlocksForTheirLength)
{
    for (bool signed_bytes : {false, true}) {
        ymfile::Player player(parse_tune(mix_tune(signed_bytes)), kRate);
        EXPECT_EQ(player.length_ms(), 750u);
        std::vector<int16_t> out(static_cast<size_t>(kRate));
        EXPECT_FALSE(player.compute(out.data(), kRate));
        EXPECT_NEAR(frequency(slice(out, 1000, 21000), kRate), 400.0, 0.5);
        EXPECT_NEAR(frequency(slice(out, 23000, 32500), kRate), 800.0, 1.0);
        // A square of +-100 as 8-bit samples: 100 x 128.
        EXPECT_NEAR(rms(slice(out, 1000, 21000)), 12800, 800);
        EXPECT_EQ(rms(slice(out, 33500, size_t(kRate))), 0.0);
    }
    // Looping, the first block comes again after 0.75 s.
    std::vector<int16_t> looped = play(mix_tune(false), kRate + kRate / 4, true);
    EXPECT_NEAR(frequency(slice(looped, 34000, 54000), kRate), 400.0, 0.5);
}

TEST(YmDigi, TrackerPlaysItsLines)
{
    const size_t line = kRate / 50;
    for (const char* id : {"YMT1", "YMT2"}) {
        for (bool interleaved : {false, true}) {
            ymfile::Player player(parse_tune(tracker_tune(id, interleaved)), kRate);
            EXPECT_EQ(player.length_ms(), 500u);
            std::vector<int16_t> out(30 * line);
            EXPECT_TRUE(player.compute(out.data(), int(20 * line)));
            EXPECT_FALSE(player.compute(out.data() + 20 * line, int(10 * line)));
            if (std::string(id) == "YMT1") {
                // Without its loop the 200 bytes last 25 ms.
                EXPECT_GT(rms(slice(out, 100, 1000)), 5000) << interleaved;
                EXPECT_EQ(rms(slice(out, 1200, 10 * line)), 0.0) << interleaved;
                continue;
            }
            EXPECT_NEAR(frequency(slice(out, 100, 10 * line), kRate), 400.0, 0.5) << interleaved;
            EXPECT_NEAR(frequency(slice(out, 10 * line + 100, 20 * line), kRate), 800.0, 1.0) << interleaved;
            EXPECT_NEAR(rms(slice(out, 100, 10 * line)), 100 * 63 * 4 / 2, 600) << interleaved;
            EXPECT_EQ(rms(slice(out, 20 * line + 100, 30 * line)), 0.0) << interleaved;
        }
    }
}

TEST(YmDigi, SeekInSampleSongs)
{
    ymfile::Player player(parse_tune(mix_tune(false)), kRate);
    player.seek(600);
    EXPECT_EQ(player.position_ms(), 600u);
    std::vector<int16_t> out(4000);
    player.compute(out.data(), 4000);
    EXPECT_NEAR(frequency(slice(out, 200, 4000), kRate), 800.0, 1.0);
    player.seek(750);
    EXPECT_EQ(player.position_ms(), 0u);

    // Into line 15 of the tracker song: its looping sample at 800 Hz, then
    // silence from line 20 as when played from the start.
    ymfile::Player tracker(parse_tune(tracker_tune("YMT2", false)), kRate);
    tracker.seek(305);
    EXPECT_EQ(tracker.position_ms(), 305u);
    std::vector<int16_t> rest(size_t(kRate / 4));
    EXPECT_FALSE(tracker.compute(rest.data(), int(rest.size())));
    EXPECT_NEAR(frequency(slice(rest, 100, 4000), kRate), 800.0, 1.0);
    EXPECT_EQ(rms(slice(rest, 4400, rest.size())), 0.0);
}

TEST(YmDigi, DamagedSampleSongsAreRefused)
{
    for (const Tune& t : {mix_tune(false), tracker_tune("YMT2", true), tracker_tune("YMT1", false)}) {
        std::vector<uint8_t> whole = ymwriter::write(t);
        for (size_t size = 0; size < whole.size(); ++size) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
            ymfile::Song song;
            std::string error;
            ASSERT_FALSE(ymfile::parse(cut.data(), cut.size(), song, error)) << t.id << " " << size;
        }
    }
    Tune outside = mix_tune(false);
    outside.blocks.push_back({60, 41, 1, 8000});
    Tune no_rate = mix_tune(false);
    no_rate.blocks[0].rate = 0;
    Tune no_voices = tracker_tune("YMT2", false);
    no_voices.voices = 0;
    no_voices.cells.clear();
    Tune loop = tracker_tune("YMT2", false);
    loop.loop_frame = 25;
    for (const Tune& t : {outside, no_rate, no_voices, loop}) {
        std::vector<uint8_t> bytes = ymwriter::write(t);
        ymfile::Song song;
        std::string error;
        EXPECT_FALSE(ymfile::parse(bytes.data(), bytes.size(), song, error)) << t.id;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace ymtest
