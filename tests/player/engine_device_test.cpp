// The engine against an audio device that fails to open or gives another
// format than asked. SDL_OpenAudio is wrapped at link time (--wrap), so the
// engine's own calls meet the scripted device.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "hw/hardware.h"
#include "player/music_player.h"
#include "tests/player/fake_plugin.h"

namespace {

struct DeviceScript {
    int failures = 0;              // opens that fail before one succeeds
    int channels = 0, rate = 0;    // what the device gives; 0: as asked
    std::function<void()> on_open; // runs first in every open
    int opens = 0;
    int asked_bytes = 0; // the buffer size of the last open
};
DeviceScript device;

} // namespace

extern "C" int __real_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);

extern "C" int __wrap_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained)
{
    ++device.opens;
    device.asked_bytes = desired->samples * desired->channels * 2;
    if (device.on_open)
        device.on_open();
    if (device.failures > 0) {
        --device.failures;
        SDL_SetError("scripted failure");
        return -1;
    }
    SDL_AudioSpec given = *desired;
    if (device.channels)
        given.channels = static_cast<Uint8>(device.channels);
    if (device.rate)
        given.freq = device.rate;
    return __real_SDL_OpenAudio(&given, obtained);
}

namespace {

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
        device = DeviceScript();
    }
    void TearDown() override
    {
        player_.reset();
        device = DeviceScript();
    }
    void Build(const std::vector<PluginRegistration>& registrations)
    {
        player_ = std::make_unique<MusicPlayer>(false, registrations);
        player_->SetVolume(MusicPlayer::kMaxVolume);
    }
    std::unique_ptr<MusicPlayer> player_;
};

FakeConfig mono_config()
{
    FakeConfig mono;
    mono.channels = 1;
    mono.frequency = 22050;
    mono.total_values = int64_t{1} << 40;
    return mono;
}

// A mono 22050 Hz song on a device that gives only 44100 Hz stereo plays in
// the device's format: the record is told what it gets.
TEST_F(DeviceTest, ADeviceGivingAnotherFormatIsTakenAsItIs)
{
    device.channels = 2;
    device.rate = 44100;
    Build({make_fake<0>(mono_config())});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_TRUE(player_->playing);
    const SongStatus status = player_->Status();
    EXPECT_EQ(status.channels, 2);
    EXPECT_EQ(status.frequency, 44100);
    EXPECT_EQ(fake<0>().record.channels, 2);
    EXPECT_EQ(fake<0>().record.frequency, 44100);
    EXPECT_EQ(device.opens, 1);
    EXPECT_FALSE(player_->InitSound(22050, 1)); // asked and given differ
    EXPECT_TRUE(player_->InitSound(44100, 2));
}

// The device is asked for the back-end's chunks per callback at each rate.
TEST_F(DeviceTest, TheDeviceTakesTheBackEndsChunksAtEachCallback)
{
    Build({});
    for (int channels : {1, 2}) {
        for (int rate : {22050, 44100, 48000}) {
            ASSERT_TRUE(player_->InitSound(rate, channels));
            EXPECT_EQ(device.asked_bytes,
                      MusicPlayer::kChunkSize * audio_device_chunks(rate * channels * 2))
                << rate << " Hz, " << channels << " chn";
        }
    }
}

// Five failed opens 500 ms apart, then the device opens.
TEST_F(DeviceTest, FiveFailedOpensAreRetried)
{
    device.failures = 5;
    Build({});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(player_->InitSound(44100, 2));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.opens, 6);
    size_t failures = 0;
    for (size_t at = log.find("Couldn't open SDL audio: scripted failure"); at != std::string::npos;
         at = log.find("Couldn't open SDL audio", at + 1))
        ++failures;
    EXPECT_EQ(failures, 5u);
}

// After the sixth failure the device stays closed, the reason is kept and a
// song does not start.
TEST_F(DeviceTest, SixFailedOpensLeaveTheDeviceClosedWithTheReason)
{
    device.failures = 6;
    Build({make_fake<0>(mono_config())});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.opens, 6);
    EXPECT_FALSE(player_->audio_open());
    EXPECT_FALSE(player_->playing);
    EXPECT_EQ(player_->audio_error(), "scripted failure");
    EXPECT_TRUE(player_->InitSound(44100, 2));
    EXPECT_EQ(player_->audio_error(), "");
}

// SDL marks its audio part started even when no driver opened; its opens then
// fail without a reason. The engine tells why at once, without retrying.
TEST_F(DeviceTest, WithoutAnAudioDriverTheReasonIsToldAtOnce)
{
    const std::string driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_ClearError();
    Build({});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player_->InitSound(44100, 2));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.opens, 0);
    EXPECT_NE(player_->audio_error(), "");
    EXPECT_NE(player_->audio_error(), "SDL gave no reason");
    EXPECT_NE(log.find("Couldn't open SDL audio: " + player_->audio_error()), std::string::npos);
    if (driver.empty())
        unsetenv("SDL_AUDIODRIVER");
    else
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_TRUE(player_->InitSound(44100, 2));
}

// While a song start has released the audio lock to reopen the device, a
// callback that comes in then plays silence and decodes nothing.
TEST_F(DeviceTest, NoRefillWhileTheLockIsReleased)
{
    FakeConfig stereo;
    stereo.extension = ".stereo";
    stereo.total_values = int64_t{1} << 40;
    Build({make_fake<0>(stereo), make_fake<1>(mono_config())});
    ASSERT_TRUE(player_->PlaySong("a.stereo", nullptr, 0, 0, -1));
    int fills_in_window = -1;
    std::vector<uint8_t> out(MusicPlayer::kChunkSize, 0xAA);
    device.on_open = [&] {
        const int before = fake<1>().fills;
        MusicPlayer::audio_cb(player_.get(), out.data(), static_cast<int>(out.size()));
        fills_in_window = fake<1>().fills - before;
    };
    ASSERT_TRUE(player_->PlaySong("b.fake", nullptr, 0, 0, -1));
    device.on_open = nullptr;
    EXPECT_EQ(fills_in_window, 0);
    EXPECT_EQ(std::vector<uint8_t>(out.size(), 0), out);
    EXPECT_GT(fake<1>().fills, 0); // the start's own pre-fill
    EXPECT_TRUE(player_->playing);
}

} // namespace
