// MP3 files through the whole engine, compared with what `mpg123 -s` decodes.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "plugins/mpg123plugin/mpg123plugin.h"
#include "player/music_player.h"
#include "tests/plugins/mpg123plugin/mp3_fixtures.h"
#include "tests/player/engine_fixture.h"

namespace {

using mp3_fixtures::ReadFile;
using mp3_fixtures::ReferencePcm;

std::vector<uint8_t> WithoutLeadingZeros(const std::vector<uint8_t>& bytes)
{
    auto first = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    return std::vector<uint8_t>(first, bytes.end());
}

bool AllZero(std::vector<uint8_t>::const_iterator begin, std::vector<uint8_t>::const_iterator end)
{
    return std::all_of(begin, end, [](uint8_t b) { return b == 0; });
}

// The engine as the player uses it, the device being SDL's disk writer.
class Mp3Playback : public EngineTest {
  protected:
    std::unique_ptr<MusicPlayer> MakeEngine()
    {
        auto player = std::make_unique<MusicPlayer>(
            false, std::vector<PluginRegistration>{mpg123plugin::get_plugin});
        player->SetVolume(MusicPlayer::kMaxVolume); // full scale
        return player;
    }

    // Plays the whole file on SDL's audio thread and returns what the device got.
    std::vector<uint8_t> Capture(const std::string& mp3)
    {
        const std::string capture = mp3 + ".capture.raw";
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        std::unique_ptr<MusicPlayer> player = MakeEngine();
        EXPECT_TRUE(player->PlaySong(mp3.c_str(), nullptr, 0, 0, -1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (player->playing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(player->playing);
        player.reset(); // closes the device, which flushes the file
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        return ReadFile(capture);
    }
};

} // namespace

TEST_F(Mp3Playback, DeviceGetsExactlyWhatTheReferenceDecodes)
{
    for (int channels : {2, 1}) {
        const std::string mp3 =
            mp3_fixtures::MakeMp3("engine_play" + std::to_string(channels), 2.0, 44100, channels);
        const std::vector<uint8_t> reference = WithoutLeadingZeros(ReferencePcm(mp3));
        const std::vector<uint8_t> captured = WithoutLeadingZeros(Capture(mp3));
        ASSERT_GT(reference.size(), 100000u);
        ASSERT_GE(captured.size(), reference.size()) << channels;
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), captured.begin())) << channels;
        EXPECT_TRUE(
            AllZero(captured.begin() + static_cast<long>(reference.size()), captured.end()));
    }
}

TEST_F(Mp3Playback, FileCutInTheMiddlePlaysWhatItHolds)
{
    const std::vector<uint8_t> whole = ReadFile(mp3_fixtures::MakeMp3("engine_whole", 3.0));
    mp3_fixtures::WriteFile("engine_half.mp3",
                            std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    const std::vector<uint8_t> reference = WithoutLeadingZeros(ReferencePcm("engine_half.mp3"));
    const std::vector<uint8_t> captured = WithoutLeadingZeros(Capture("engine_half.mp3"));
    ASSERT_GT(reference.size(), 100000u);
    ASSERT_GE(captured.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), captured.begin()));
    EXPECT_TRUE(AllZero(captured.begin() + static_cast<long>(reference.size()), captured.end()));
}

TEST_F(Mp3Playback, SeekContinuesAtTheSampleTheDecoderMovedTo)
{
    const std::string mp3 = mp3_fixtures::MakeMp3("engine_seek", 14.0);
    const std::vector<uint8_t> reference = ReferencePcm(mp3);
    Start({mpg123plugin::get_plugin});
    ASSERT_TRUE(player_->PlaySong(mp3.c_str(), nullptr, 0, 0, -1));

    std::vector<uint8_t> played;
    auto play = [&] {
        const std::vector<int16_t> values = Callback();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values.data());
        played.insert(played.end(), bytes, bytes + values.size() * 2);
    };
    play(); // the ring holds chunks 1-4; the decoder stands at 5 chunks
    player_->SetTune(1);
    const int64_t moved = int64_t{10000} * 44100 / 1000; // frames
    EXPECT_EQ(player_->position, kChunk / 2 + moved * 2);
    while (player_->playing)
        play();

    const size_t before = 5 * kChunk; // played or already in the ring
    const size_t after = before + static_cast<size_t>(moved) * 4;
    ASSERT_GT(reference.size(), after);
    const size_t rest = reference.size() - after;
    ASSERT_GE(played.size(), before + rest);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + before, reference.begin()));
    EXPECT_TRUE(std::equal(reference.begin() + static_cast<long>(after), reference.end(),
                           played.begin() + static_cast<long>(before)));
    EXPECT_TRUE(AllZero(played.begin() + static_cast<long>(before + rest), played.end()));
}

TEST_F(Mp3Playback, TagAndLengthReachTheStatus)
{
    const std::string mp3 = mp3_fixtures::MakeMp3(
        "engine_status", 1.0, 44100, 2,
        "--id3v2-only --tt 'Title T' --tn 3 --tl 'Album A' --ty 2020 --ta 'Artist B'");
    Start({mpg123plugin::get_plugin});
    ASSERT_TRUE(player_->PlaySong(mp3.c_str(), nullptr, 0, 0, -1));
    const SongStatus s = player_->Status();
    EXPECT_EQ(s.plugin_name, "mpg123");
    ASSERT_EQ(s.info_count, 4);
    EXPECT_EQ(s.info_values[0], "3. Title T");
    EXPECT_EQ(s.info_values[1], "Album A (2020)");
    EXPECT_EQ(s.info_values[2], "Artist B");
    EXPECT_EQ(s.info_keys[3], "Format");
    EXPECT_EQ(s.length, static_cast<int>(ReferencePcm(mp3).size() / 4 * 1000 / 44100));
}

TEST_F(Mp3Playback, BadFilesFailTheirStart)
{
    const std::vector<uint8_t> good = ReadFile(mp3_fixtures::MakeMp3("engine_good", 1.0));
    mp3_fixtures::WriteFile("engine_empty.mp3", {});
    mp3_fixtures::WriteFile("engine_cut.mp3",
                            std::vector<uint8_t>(good.begin(), good.begin() + 200));
    std::vector<uint8_t> wav = ReadFile("engine_good.wav");
    mp3_fixtures::WriteFile("engine_wave.mp3",
                            std::vector<uint8_t>(wav.begin(), wav.begin() + 4000));
    std::vector<uint8_t> text;
    for (int i = 0; i < 500; ++i)
        for (char c : std::string("plain text, not audio\n"))
            text.push_back(static_cast<uint8_t>(c));
    mp3_fixtures::WriteFile("engine_text.mp3", text);

    Start({mpg123plugin::get_plugin});
    for (const char* name : {"engine_empty.mp3", "engine_cut.mp3", "engine_text.mp3",
                             "engine_wave.mp3", "engine_missing.mp3"}) {
        EXPECT_FALSE(player_->PlaySong(name, nullptr, 0, 0, -1)) << name;
        EXPECT_FALSE(player_->playing) << name;
        EXPECT_TRUE(IsSilent(Callback())) << name;
    }
    // Member bytes of a bad file go through the temporary copy and fail too.
    EXPECT_FALSE(
        player_->PlaySong("Dir/Text.MP3", text.data(), static_cast<int>(text.size()), 0, -1));
    // A good file still plays afterwards, also from member bytes.
    EXPECT_TRUE(
        player_->PlaySong("Dir/Good.MP3", good.data(), static_cast<int>(good.size()), 0, -1));
    EXPECT_FALSE(IsSilent(Callback()));
}
