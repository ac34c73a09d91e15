// Drives MusicPlayer's audio callback by hand: the device is opened once in
// the fake's format and the test holds the audio lock, so SDL's own thread
// never runs the callback while a test looks at the output.
#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hw/hardware.h"
#include "player/music_player.h"
#include "tests/player/fake_plugin.h"

class EngineTest : public ::testing::Test {
  protected:
    static constexpr int kChunk = MusicPlayer::kChunkSize;

    // Builds the engine over the given registrations and opens the device in
    // (rate, channels), the format the fakes report by default.
    void Start(const std::vector<PluginRegistration>& registrations, int rate = 44100,
               int channels = 2)
    {
        Stop();
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 0); // unless a test names a capture file
        player_ = std::make_unique<MusicPlayer>(false, registrations);
        player_->SetVolume(MusicPlayer::kMaxVolume); // full scale unless a test asks
        ASSERT_TRUE(player_->InitSound(rate, channels));
        SDL_LockAudio();
        locked_ = true;
    }

    // Releases the lock (closing the device waits for SDL's thread) and
    // destroys the engine.
    void Stop()
    {
        if (locked_)
            SDL_UnlockAudio();
        locked_ = false;
        player_.reset();
    }

    void TearDown() override { Stop(); }

    // One callback of len bytes, as 16-bit values.
    std::vector<int16_t> Callback(int len = kChunk)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(len), 0xAA);
        MusicPlayer::audio_cb(player_.get(), bytes.data(), len);
        std::vector<int16_t> values(static_cast<size_t>(len) / 2);
        memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }

    // Long enough after the last callback (44.1 kHz stereo) that a device
    // taking several chunks at a time holds only its last one.
    static void WaitForTheDeviceBuffer()
    {
        SDL_Delay(
            static_cast<Uint32>(kChunk * 1000 / (44100 * 4) * audio_device_chunks(44100 * 4)));
    }

    static bool IsSilent(const std::vector<int16_t>& values)
    {
        for (int16_t v : values)
            if (v != 0)
                return false;
        return true;
    }

    // Index of the first value that is not fake_value(subtune, first + i);
    // -1 when all match.
    static int FirstMismatch(const std::vector<int16_t>& values, int subtune, int64_t first)
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != fake_value(subtune, first + static_cast<int64_t>(i)))
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<MusicPlayer> player_;
    bool locked_ = false;
};
