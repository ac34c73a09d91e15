// The hand-off between a producer thread and the consumer, with the flags
// the bridge sets.
#include "plugins/uadeplugin/sound_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "plugins/uadeplugin/uade_flags.h"

namespace {

using namespace uadeplugin;
constexpr int kFramesPerBlock = kSoundBlockBytes / 4;

// Frame n of the producer's sound: never zero, so padding would show.
int16_t frame_value(int n)
{
    return int16_t(n % 30000 + 1);
}

int16_t sample_at(const std::vector<uint8_t>& b, size_t frame)
{
    return int16_t(b[4 * frame] | b[4 * frame + 1] << 8);
}

class SoundHandOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_sound();
        quit_program = 0;
        uade_audio_output = 1;
        uade_audio_skip = 0;
    }
    void TearDown() override { Stop(); }
    // `frames` frames of frame_value, pausing `pause` after each block.
    void Produce(int frames, std::chrono::microseconds pause = {})
    {
        producer_ = std::thread([frames, pause] {
            for (int n = 0; n < frames && !quit_program; n++) {
                store_sound_frame(frame_value(n), int16_t(-frame_value(n)));
                if ((n + 1) % kFramesPerBlock == 0 && pause.count())
                    std::this_thread::sleep_for(pause);
            }
        });
    }
    void Stop()
    {
        quit_program = 1;
        release_sound();
        if (producer_.joinable())
            producer_.join();
    }
    // Takes of `request` bytes until `frames` frames came, pausing after each.
    std::vector<uint8_t> Consume(int request, int frames, std::chrono::microseconds pause)
    {
        std::vector<uint8_t> sound;
        std::vector<uint8_t> take(static_cast<size_t>(request), 0);
        while (sound.size() < size_t(frames) * 4) {
            const int got = read_sound_buffer(take.data(), request);
            EXPECT_GT(got, 0);
            if (got <= 0)
                break;
            EXPECT_EQ(got % (request < kSoundBlockBytes ? request : kSoundBlockBytes), 0);
            sound.insert(sound.end(), take.begin(), take.begin() + got);
            std::this_thread::sleep_for(pause);
        }
        return sound;
    }

    std::thread producer_;
};

struct Pace {
    int request;
    int producer_pause_us;  // after each block
    int consumer_pause_us;  // after each take
};

void PrintTo(const Pace& pace, std::ostream* out)
{
    *out << pace.request << " bytes, producer pause " << pace.producer_pause_us << " us, consumer pause "
         << pace.consumer_pause_us << " us";
}

class SoundHandOffPace : public SoundHandOff, public ::testing::WithParamInterface<Pace> {};

// The consumer gets the producer's frames from the first, in order, whole
// blocks for large requests, without a zero sample in between.
TEST_P(SoundHandOffPace, DeliversEveryFrameInOrderWithoutPadding)
{
    constexpr int kFrames = 24 * kFramesPerBlock;
    std::vector<uint8_t> first_run;
    for (int run = 0; run < 2; run++) {
        SetUp();
        Produce(kFrames, std::chrono::microseconds(GetParam().producer_pause_us));
        const std::vector<uint8_t> sound =
            Consume(GetParam().request, kFrames, std::chrono::microseconds(GetParam().consumer_pause_us));
        ASSERT_EQ(sound.size(), size_t(kFrames) * 4);
        for (int n = 0; n < kFrames; n++) {
            ASSERT_EQ(sample_at(sound, size_t(n)), frame_value(n)) << "frame " << n;
            ASSERT_EQ(int16_t(sound[4 * size_t(n) + 2] | sound[4 * size_t(n) + 3] << 8), -frame_value(n));
        }
        if (run == 1)
            EXPECT_EQ(sound, first_run);
        first_run = sound;
        Stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, SoundHandOffPace,
                         ::testing::Values(Pace{4096, 2000, 0}, Pace{8192, 2000, 0}, Pace{16384, 2000, 0},
                                           Pace{32768, 2000, 0}, Pace{4096, 0, 2000}, Pace{8192, 0, 2000},
                                           Pace{16384, 0, 2000}, Pace{32768, 0, 2000}));

// A large request gets the blocks that are ready, not more.
TEST_F(SoundHandOff, LargeRequestGetsTheReadyBlocks)
{
    Produce(kReadyBlocks * kFramesPerBlock + 10);
    std::vector<uint8_t> take(size_t(kReadyBlocks) * kSoundBlockBytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_sound_buffer(take.data(), kSoundBlockBytes), kSoundBlockBytes);
    EXPECT_EQ(read_sound_buffer(take.data(), int(take.size())), (kReadyBlocks - 1) * kSoundBlockBytes);
    EXPECT_EQ(sample_at(take, 0), frame_value(kFramesPerBlock));
}

// Before the output starts the consumer waits for the first block made
// after the start, instead of taking silence.
TEST_F(SoundHandOff, FirstTakeWaitsForTheOutputToStart)
{
    uade_audio_output = 0;
    producer_ = std::thread([] {
        for (int n = 0; n < 1000; n++)
            store_sound_frame(-1, -1);  // dropped
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        uade_audio_output = 1;
        for (int n = 0; n < 2 * kFramesPerBlock; n++)
            store_sound_frame(frame_value(n), 0);
    });
    std::vector<uint8_t> take(kSoundBlockBytes);
    ASSERT_EQ(read_sound_buffer(take.data(), kSoundBlockBytes), kSoundBlockBytes);
    EXPECT_EQ(sample_at(take, 0), frame_value(0));
    EXPECT_EQ(uade_audio_skip, 4000);
}

// The wait for the first sound is bounded: a machine that never sounds
// does not hold the audio thread.
TEST_F(SoundHandOff, FirstSoundWaitIsBounded)
{
    uade_audio_output = 0;
    std::vector<uint8_t> take(kSoundBlockBytes);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read_sound_buffer(take.data(), kSoundBlockBytes), 0);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(kFirstSoundWaitMs - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(kFirstSoundWaitMs + 1000));
}

// A player that never says its output started is heard after three seconds.
TEST_F(SoundHandOff, ThreeSecondsOfSoundStartTheOutput)
{
    uade_audio_output = 0;
    for (int frame = 0; frame < kAudioSkipLimit / 4 - 1; frame++)
        store_sound_frame(1, 1);
    EXPECT_EQ(uade_audio_output, 0);
    store_sound_frame(1, 1);
    EXPECT_EQ(uade_audio_output, 1);
    EXPECT_EQ(uade_audio_skip, kAudioSkipLimit);
}

TEST_F(SoundHandOff, StopReleasesAWaitingConsumer)
{
    std::atomic<bool> returned{false};
    std::thread consumer([&returned] {
        std::vector<uint8_t> take(kSoundBlockBytes);
        EXPECT_EQ(read_sound_buffer(take.data(), kSoundBlockBytes), 0);  // no producer: waits
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    Stop();
    consumer.join();
    EXPECT_TRUE(returned);
}

// At the song's end what was finished still plays, then the takes end.
TEST_F(SoundHandOff, FinishedBlocksPlayAfterTheStop)
{
    for (int n = 0; n < 2 * kFramesPerBlock + 5; n++)
        store_sound_frame(frame_value(n), 0);
    quit_program = 1;
    std::vector<uint8_t> take(4 * kSoundBlockBytes);
    EXPECT_EQ(read_sound_buffer(take.data(), int(take.size())), 2 * kSoundBlockBytes);
    EXPECT_EQ(read_sound_buffer(take.data(), int(take.size())), 0);
}

// After a flush the next take is sound made after it: nothing queued
// before, and no silence.
TEST_F(SoundHandOff, FlushDropsWhatWasQueued)
{
    for (int n = 0; n < 2 * kFramesPerBlock; n++)
        store_sound_frame(1, 1);
    flush_sound();
    Produce(4 * kFramesPerBlock);
    std::vector<uint8_t> take(kSoundBlockBytes);
    ASSERT_EQ(read_sound_buffer(take.data(), kSoundBlockBytes), kSoundBlockBytes);
    EXPECT_EQ(sample_at(take, 0), frame_value(0));
}

}  // namespace
