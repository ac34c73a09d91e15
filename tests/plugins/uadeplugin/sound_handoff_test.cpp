// The hand-off between a producer thread and the consumer, with the flags
// the bridge sets.
#include "plugins/uadeplugin/sound_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plugins/uadeplugin/uade_flags.h"

namespace {

using namespace uadeplugin;
constexpr int kFramesPerBlock = kSoundBlockBytes / 4;

class SoundHandOff : public ::testing::Test {
  protected:
    void SetUp() override
    {
        init_sound();
        quit_program = 0;
        uade_audio_output = 1;
        uade_audio_skip = 0;
    }
    void TearDown() override
    {
        Stop();
    }
    // Blocks whose every sample holds its block's number, from 1 on.
    void Produce(int blocks)
    {
        producer_ = std::thread([blocks] {
            for (int block = 1; block <= blocks && !quit_program; block++)
                for (int frame = 0; frame < kFramesPerBlock && !quit_program; frame++)
                    store_sound_frame(int16_t(block), int16_t(-block));
        });
    }
    void Stop()
    {
        quit_program = 1;
        release_sound();
        if (producer_.joinable())
            producer_.join();
    }
    static int16_t FirstSample(const std::vector<uint8_t>& b) { return int16_t(b[0] | b[1] << 8); }

    std::thread producer_;
};

TEST_F(SoundHandOff, SilenceFirstThenOneBlockBehind)
{
    Produce(10);
    std::vector<uint8_t> take(kSoundBlockBytes, 0xAA);
    ASSERT_TRUE(read_sound_buffer(take.data(), kSoundBlockBytes));
    EXPECT_EQ(FirstSample(take), 0);
    EXPECT_EQ(take.back(), 0);
    for (int block = 1; block <= 5; block++) {
        ASSERT_TRUE(read_sound_buffer(take.data(), kSoundBlockBytes));
        EXPECT_EQ(FirstSample(take), block);
        EXPECT_EQ(int16_t(take[kSoundBlockBytes - 2] | take[kSoundBlockBytes - 1] << 8), -block);
    }
    // A larger take gets one block and zeros after it.
    std::vector<uint8_t> large(2 * kSoundBlockBytes, 0xAA);
    ASSERT_TRUE(read_sound_buffer(large.data(), int(large.size())));
    EXPECT_EQ(FirstSample(large), 6);
    EXPECT_EQ(large[kSoundBlockBytes], 0);
    EXPECT_EQ(large.back(), 0);
}

TEST_F(SoundHandOff, OutputOffOrStoppedReturnsAtOnce)
{
    std::vector<uint8_t> take(kSoundBlockBytes);
    uade_audio_output = 0;
    EXPECT_FALSE(read_sound_buffer(take.data(), kSoundBlockBytes));
    uade_audio_output = 1;
    quit_program = 1;
    EXPECT_FALSE(read_sound_buffer(take.data(), kSoundBlockBytes));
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
        read_sound_buffer(take.data(), kSoundBlockBytes);  // the first take: silence, no wait
        EXPECT_FALSE(read_sound_buffer(take.data(), kSoundBlockBytes));  // waits for a block
        returned = true;
    });
    // No producer: the first take waits too, until the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    Stop();
    consumer.join();
    EXPECT_TRUE(returned);
}

TEST_F(SoundHandOff, FlushGivesSilenceAndDropsWhatWasQueued)
{
    Produce(1000);
    std::vector<uint8_t> take(kSoundBlockBytes);
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(read_sound_buffer(take.data(), kSoundBlockBytes));
    EXPECT_EQ(FirstSample(take), 3);
    flush_sound();
    // Until the producer honours the flush the consumer gets silence; then
    // the first block is the cleared one.
    bool taken = false;
    for (int tries = 0; tries < 2000 && !taken; tries++) {
        taken = read_sound_buffer(take.data(), kSoundBlockBytes);
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(FirstSample(take), 0);
    ASSERT_TRUE(read_sound_buffer(take.data(), kSoundBlockBytes));
    EXPECT_GT(FirstSample(take), 3);
}

}  // namespace
