#include "hw/hardware.h"
#include "player/music_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/player/engine_fixture.h"

namespace {

// Positions in these tests count 16-bit values over all channels, not bytes or frames; a chunk is
// 4096 of them.
constexpr int kValuesPerChunk = MusicPlayer::kChunkSize / 2;

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(EngineTables, EndPosition)
{
    struct Case {
        int length, frequency, channels;
        int64_t expected;
    };
    const Case cases[] = {
        {1000, 8192, 1, 8200},    // floor(8192 * 1001 / 1000)
        {1500, 44100, 2, 132388}, // floor(44100 * 1501 * 2 / 1000)
        {999, 44100, 2, 88200},
        {100, 44100, 2, 8908},
        {61900, 44100, 1, 2729834},
        // 28682 frames at 22050 Hz are 1300.77 ms: the song has its last
        // sample in the millisecond after 1300.
        {1300, 22050, 1, 28687},
        {0, 44100, 2, kNoEndPosition},
        {-5, 44100, 2, kNoEndPosition},
        // Seven hours of stereo no longer wraps around.
        {7 * 3600 * 1000, 44100, 2, int64_t{44100} * (7 * 3600 * 1000 + 1) * 2 / 1000},
        {INT_MAX, 48000, 2, int64_t{48000} * (int64_t{INT_MAX} + 1) * 2 / 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(end_position_for(c.length, c.frequency, c.channels), c.expected) << c.length;
}

TEST(EngineTables, SeekStepAndHardwareVolume)
{
    // The step is a flat 10 seconds for short songs, still so at 4:59, and grows with the length
    // after that.
    const std::pair<int, int> steps[] = {
        {0, 10000},          {(4 * 60 + 59) * 1000, 10000}, {6 * 60000, 10362},
        {10 * 60000, 11815}, {60 * 60000, 29985},
    };
    for (const auto& [length, step] : steps)
        EXPECT_EQ(seek_step_ms(length), step) << length;

    // Steps 1 and 21 both map to hardware level 1. Below 21 the samples are scaled in software
    // instead, so the hardware need not go lower until 0 mutes it.
    const std::pair<int, int> levels[] = {{0, 0},   {1, 1},   {21, 1},  {22, 4},
                                          {30, 31}, {40, 65}, {50, 100}};
    for (const auto& [v, level] : levels)
        EXPECT_EQ(hardware_volume_level(v), level) << v;
}

TEST(EngineTables, SoftVolumeOfEveryValueAndStep)
{
    // 65536 entries cover every int16_t value once; the 7 extra ones leave a remainder to be
    // scaled too.
    std::vector<int16_t> values(65536 + 7); // not a whole number of blocks
    for (int volume = 0; volume <= 20; ++volume) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>(static_cast<int>(i % 65536) - 32768);
        apply_soft_volume(values.data(), static_cast<int>(values.size()), volume);
        for (size_t i = 0; i < values.size(); ++i) {
            const int s = static_cast<int>(i % 65536) - 32768;
            // Division truncates toward zero: volume 10 turns -32768 into -327680 / 21 = -15603,
            // where rounding down would give -15604. Volume 0 counts as 1, so this function makes
            // the sound very quiet but not silent.
            ASSERT_EQ(values[i], std::max(volume, 1) * s / 21)
                << "volume " << volume << " value " << s;
        }
    }
}

TEST(EngineTables, MixerGainOfEveryValue)
{
    std::vector<int16_t> values(65536 + 7); // not a whole number of blocks
    for (int gain : {0, 1, 2, 12345, 32767, 32768, 32769, 46341, 65535, 65536}) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>(static_cast<int>(i % 65536) - 32768);
        apply_mixer_gain(values.data(), static_cast<int>(values.size()), gain);
        for (size_t i = 0; i < values.size(); ++i) {
            const int s = static_cast<int>(i % 65536) - 32768;
            ASSERT_EQ(values[i], static_cast<int16_t>(s * gain >> 16))
                << "gain " << gain << " value " << s;
        }
    }
}

TEST_F(EngineTest, PlaysEveryChunkOnceAcrossRingWraps)
{
    Start({make_fake<0>()});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_TRUE(player_->playing);
    for (int chunk = 0; chunk < 11; ++chunk) {
        const std::vector<int16_t> out = Callback();
        // The expected start grows by 4096 with each callback, so a chunk that is skipped,
        // repeated or read from the wrong ring slot fails at its first value.
        ASSERT_EQ(FirstMismatch(out, 0, int64_t{chunk} * kValuesPerChunk), -1) << "chunk " << chunk;
        EXPECT_EQ(player_->position, (chunk + 1) * kValuesPerChunk);
    }
    EXPECT_TRUE(player_->playing);
}

TEST_F(EngineTest, CallbackWritesExactlyTheBytesAsked)
{
    Start({make_fake<0>()});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    int64_t next = 0;
    // Requests need not match chunks. The first one stops at value 1500, inside chunk 0, and the
    // second must resume there and run on into chunk 1; 20000 bytes span more than two chunks.
    for (int len : {3000, 8192, 100, 20000, 5000}) {
        const std::vector<int16_t> out = Callback(len);
        ASSERT_EQ(static_cast<int>(out.size()), len / 2);
        ASSERT_EQ(FirstMismatch(out, 0, next), -1) << "len " << len;
        next += len / 2;
    }
    EXPECT_EQ(player_->position, next);
}

TEST_F(EngineTest, LengthEndsTheSong)
{
    FakeConfig config;
    config.frequency = 8192;
    config.channels = 1;
    config.length = 1000; // ends after 8192 values: the third chunk passes it
    Start({make_fake<0>(config)}, 8192, 1);
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    for (int chunk = 0; chunk < 2; ++chunk) {
        Callback();
        // After the second chunk the position is exactly 8192, the end itself, and the song still
        // plays. It ends only once the position is beyond that.
        EXPECT_TRUE(player_->playing);
    }
    Callback();
    EXPECT_FALSE(player_->playing);
    EXPECT_EQ(fake<0>().closes, 1);
    EXPECT_FALSE(player_->Status().has_plugin);
    EXPECT_TRUE(IsSilent(Callback()));
}

TEST_F(EngineTest, UnknownLengthTakesTheDefault)
{
    FakeConfig config;
    config.length = -1;
    Start({make_fake<0>(config)});
    // default_length is in seconds, while the length in Status is in milliseconds.
    player_->default_length = 150;
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(player_->Status().length, 150000);

    player_->default_length = 1;
    ASSERT_TRUE(player_->PlaySong("b.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(player_->Status().length, 1000);
    // 88200 values: the 22nd chunk (90112 values) passes the end.
    for (int chunk = 0; chunk < 21; ++chunk)
        Callback();
    EXPECT_TRUE(player_->playing);
    Callback();
    EXPECT_FALSE(player_->playing);
}

TEST_F(EngineTest, FillResultsAreClampedAndEndTheSongWhenNotPositive)
{
    struct Case {
        int fill_result;
        bool plays;
    };
    // A first fill of 0 or less makes PlaySong fail. With 1 << 30 the fake claims far more than it
    // wrote, so the second callback continuing at value 4096 proves that the claim was cut to the
    // request.
    const Case cases[] = {{0, false}, {-1, false}, {-70000, false}, {1 << 30, true}};
    for (const Case& c : cases) {
        FakeConfig config;
        config.override_fill = true;
        config.fill_result = c.fill_result;
        Start({make_fake<0>(config)});
        EXPECT_EQ(player_->PlaySong("a.fake", nullptr, 0, 0, -1), c.plays) << c.fill_result;
        if (c.plays) {
            // Claimed more than asked: only the asked-for chunks are used.
            EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);
            EXPECT_EQ(FirstMismatch(Callback(), 0, kValuesPerChunk), -1);
        }
    }
}

TEST_F(EngineTest, ShortFillsInTheSongDropTheirPartialChunk)
{
    FakeConfig config;
    config.override_fill = true;
    // Each fill advances the fake by 5000 values, but only its whole chunk of 4096 is kept. The
    // other 904 are dropped, so the second callback starts at value 5000 instead of 4096.
    config.fill_result = 10000; // one chunk and 1808 bytes, every time
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);
    EXPECT_EQ(FirstMismatch(Callback(), 0, 5000), -1);
}

TEST_F(EngineTest, EndOfStreamPlaysOutEverythingDecoded)
{
    FakeConfig config;
    // The decoder runs ahead of the output, so it reaches its end and is closed while decoded
    // chunks still wait. Hence closes is 1 while playing is still true, and it must not rise again
    // when the song ends.
    config.total_values = 6 * kValuesPerChunk + 100;
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    for (int chunk = 0; chunk < 6; ++chunk) {
        EXPECT_EQ(FirstMismatch(Callback(), 0, int64_t{chunk} * kValuesPerChunk), -1) << chunk;
        EXPECT_TRUE(player_->playing);
    }
    EXPECT_EQ(fake<0>().closes, 1); // the decoder is closed at its end
    // The last 100 values, then silence; the song ends with that chunk.
    std::vector<int16_t> last = Callback();
    std::vector<int16_t> tail(last.begin(), last.begin() + 100);
    EXPECT_EQ(FirstMismatch(tail, 0, 6 * kValuesPerChunk), -1);
    EXPECT_TRUE(IsSilent(std::vector<int16_t>(last.begin() + 100, last.end())));
    EXPECT_FALSE(player_->playing);
    EXPECT_FALSE(player_->Status().has_plugin);
    EXPECT_EQ(fake<0>().closes, 1);
    EXPECT_TRUE(IsSilent(Callback()));
}

TEST_F(EngineTest, SoftwareVolumeAndBlend)
{
    Start({make_fake<0>()});
    struct Case {
        int volume, blend;
    };
    const Case cases[] = {{10, 0}, {0, 0}, {20, 0}, {21, 0}, {50, 128}, {30, 64}, {5, 20}};
    for (const Case& c : cases) {
        player_->SetVolume(c.volume);
        player_->SetBlend(c.blend);
        ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
        const std::vector<int16_t> out = Callback();
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            int l = fake_value(0, static_cast<int64_t>(i));
            int r = fake_value(0, static_cast<int64_t>(i) + 1);
            const int b = c.blend;
            if (b) {
                const int l2 = ((256 - b) * l + b * r) / 256;
                r = ((256 - b) * r + b * l) / 256;
                l = l2;
            }
            if (c.volume < 21) {
                l = std::max(c.volume, 1) * l / 21;
                r = std::max(c.volume, 1) * r / 21;
            }
            l = l * mixer_gain() >> 16;
            r = r * mixer_gain() >> 16;
            ASSERT_EQ(out[i], l) << "volume " << c.volume << " blend " << c.blend << " at " << i;
            ASSERT_EQ(out[i + 1], r)
                << "volume " << c.volume << " blend " << c.blend << " at " << i;
        }
    }
    player_->SetVolume(-5);
    EXPECT_EQ(player_->volume, 0);
    player_->SetVolume(60);
    EXPECT_EQ(player_->volume, 50);
    player_->SetBlend(-1);
    EXPECT_EQ(player_->blend, 0);
    player_->SetBlend(500);
    EXPECT_EQ(player_->blend, 128);
}

// Where the mixer is the engine's own (a PC), every step from 21 to 50 plays
// louder than the one below it.
TEST_F(EngineTest, EveryVolumeStepAbove20IsLouderWithASoftwareMixer)
{
    if (mixer_open() < 0)
        GTEST_SKIP() << "the mixer here is the hardware's";
    Start({make_fake<0>()});
    int previous = 0;
    for (int volume = 21; volume <= MusicPlayer::kMaxVolume; ++volume) {
        player_->SetVolume(volume);
        ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
        int peak = 0;
        for (int16_t v : Callback())
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, previous) << "volume " << volume;
        previous = peak;
    }
}

TEST_F(EngineTest, BlendLeavesMonoAlone)
{
    FakeConfig config;
    config.channels = 1;
    Start({make_fake<0>(config)}, 44100, 1);
    player_->SetBlend(128);
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);
    EXPECT_EQ(FirstMismatch(Callback(), 0, kValuesPerChunk), -1);
}

TEST_F(EngineTest, SubtunesAdvanceThenTheSongCloses)
{
    FakeConfig config;
    config.frequency = 8192;
    config.channels = 1;
    config.length = 1000;
    config.subtunes = 3;
    Start({make_fake<0>(config)}, 8192, 1);
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    // Each subtune ends after 8192 values, which the third chunk passes. The next callback must
    // open with value 0 of the new subtune, so nothing decoded from the old one may be left in the
    // ring.
    for (int tune = 0; tune < 3; ++tune) {
        EXPECT_EQ(player_->subtune, tune);
        EXPECT_EQ(FirstMismatch(Callback(), tune, 0), -1) << tune;
        EXPECT_EQ(FirstMismatch(Callback(), tune, kValuesPerChunk), -1) << tune;
        // The third chunk passes the end: the next subtune (or the close)
        // happens in this callback.
        EXPECT_EQ(FirstMismatch(Callback(), tune, 2 * kValuesPerChunk), -1) << tune;
        if (tune < 2) {
            EXPECT_TRUE(player_->playing);
            EXPECT_EQ(player_->position, 0);
        }
    }
    EXPECT_FALSE(player_->playing);
    // Starting the song already selects subtune 0, so only the two advances reach the plug-in.
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}};
    EXPECT_EQ(fake<0>().set_position_calls, expected);
}

TEST_F(EngineTest, RequestedSubtuneIsAppliedOnlyWhenItExists)
{
    FakeConfig config;
    config.subtunes = 5;
    Start({make_fake<0>(config), make_fake<1>()});
    // An explicitly requested subtune is played as a song of its own: Status reports one subtune
    // at index 0, although the audio comes from subtune 2.
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, 2));
    SongStatus s = player_->Status();
    EXPECT_EQ(s.subtunes, 1);
    EXPECT_EQ(s.plugin_subtune, 0);
    EXPECT_EQ(FirstMismatch(Callback(), 2, 0), -1);

    // Valid subtunes are 0 to 4, so 7 is ignored and the song starts at subtune 0 with all five
    // available.
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, 7));
    EXPECT_EQ(player_->Status().subtunes, 5);
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);

    // Without set_position the request can't be carried out, so the song keeps its five subtunes.
    config.seekable = false;
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, 2));
    EXPECT_EQ(player_->Status().subtunes, 5);
}

TEST_F(EngineTest, SetTuneClampsTheSubtune)
{
    FakeConfig config;
    config.subtunes = 4;
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    player_->SetTune(2);
    EXPECT_EQ(player_->subtune, 2);
    EXPECT_EQ(FirstMismatch(Callback(), 2, 0), -1);
    // Values out of range end on the first or last of the four subtunes, 0 or 3.
    player_->SetTune(-3);
    EXPECT_EQ(player_->subtune, 0);
    player_->SetTune(9);
    EXPECT_EQ(player_->subtune, 3);
    // The last subtune is already selected, so this call must change nothing and not reach the
    // plug-in.
    const size_t calls = fake<0>().set_position_calls.size();
    player_->SetTune(3);
    EXPECT_EQ(fake<0>().set_position_calls.size(), calls);
    EXPECT_EQ(player_->position, 0);
    EXPECT_EQ(FirstMismatch(Callback(), 3, 0), -1);
}

TEST_F(EngineTest, SeekMovesThePositionByWhatThePluginMoved)
{
    FakeConfig config;
    config.length = 6 * 60000; // seek step 10362 ms
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    Callback();
    // With a single subtune SetTune seeks instead, by its argument times the seek step.
    player_->SetTune(1);
    EXPECT_EQ(fake<0>().set_position_calls.back(), std::make_pair(10362, 0));
    // 10362 ms come to 913928 values. The position jumps by that at once, to 918024, although the
    // audio follows only after the four chunks already waiting.
    const int64_t moved_values = int64_t{10362} * 44100 * 2 / 1000;
    EXPECT_EQ(player_->position, kValuesPerChunk + moved_values);
    // The ring still holds what was decoded before the seek.
    for (int chunk = 1; chunk <= 4; ++chunk)
        EXPECT_EQ(FirstMismatch(Callback(), 0, int64_t{chunk} * kValuesPerChunk), -1);
    // The decoder had produced five chunks when the seek came, so its jump starts from value
    // 20480, not from the 4096 already heard.
    EXPECT_EQ(FirstMismatch(Callback(), 0, 5 * kValuesPerChunk + moved_values), -1);

    // The decoder is ahead of the audible position, so the distance it reports moving back can
    // exceed the position; the result must stop at 0.
    player_->SetTune(-5); // far before the start: never below 0
    EXPECT_EQ(player_->position, 0);
}

TEST_F(EngineTest, PositionsPastThirtyOneBits)
{
    // A default length whose end lies beyond 2^31 values still plays.
    FakeConfig config;
    config.length = -1;
    Start({make_fake<0>(config)});
    // The end is 2646000000 values, beyond the 2147483647 an int can hold. Had it wrapped to a
    // negative number, the first callback would already have passed it.
    player_->default_length = 30000; // 2 x 30000 x 44100 values
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(player_->Status().length, 30000000);
    Callback();
    EXPECT_TRUE(player_->playing);

    // A seek far past the end: the step product and the position saturate.
    player_->SetTune(INT_MAX / 10000);
    EXPECT_EQ(fake<0>().set_position_calls.back(), std::make_pair(INT_MAX, 0));
    EXPECT_EQ(player_->position, INT_MAX);
    player_->SetTune(-1); // still far beyond: counted in 64 bits, shown saturated
    EXPECT_EQ(player_->position, INT_MAX);
}

TEST_F(EngineTest, AmigaSongsDoNotSeek)
{
    FakeConfig config;
    config.name = "UADE";
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    // The fake does have set_position, so the empty call log shows that the engine itself
    // declines, going by the plug-in's name.
    player_->SetTune(1);
    EXPECT_TRUE(fake<0>().set_position_calls.empty());
}

TEST_F(EngineTest, ProbeOrderAndFallThrough)
{
    FakeConfig skipped;
    skipped.registers = false;
    FakeConfig failing;
    failing.start_rc = -2;
    FakeConfig other;
    other.extension = ".other";
    // Fake 0 returns no record, fake 1 takes another extension and fake 2 takes ".fake" but fails
    // to start, so the song must end up with fake 3.
    Start({make_fake<0>(skipped), make_fake<1>(other), make_fake<2>(failing), make_fake<3>()});
    EXPECT_TRUE(player_->CanHandle("x.FAKE"));
    EXPECT_TRUE(player_->CanHandle("x.other"));
    EXPECT_FALSE(player_->CanHandle("x.none"));
    // Asking whether a name can be played must not start a decoder.
    EXPECT_EQ(fake<0>().starts + fake<1>().starts + fake<2>().starts, 0);

    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(fake<2>().starts, 1);
    // A failed start is closed as well; the test leaves open how often.
    EXPECT_GE(fake<2>().closes, 1);
    EXPECT_EQ(fake<3>().starts, 1);
    EXPECT_EQ(player_->Status().plugin_name, "fake");
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);

    // A name nobody takes leaves the playing song alone.
    const int closes = fake<3>().closes;
    EXPECT_FALSE(player_->PlaySong("a.none", nullptr, 0, 0, -1));
    EXPECT_TRUE(player_->playing);
    EXPECT_EQ(fake<3>().closes, closes);
    EXPECT_EQ(FirstMismatch(Callback(), 0, kValuesPerChunk), -1);

    // Once an attempt has begun, the old song is closed even if all fail.
    fake<3>().config.start_rc = -1;
    EXPECT_FALSE(player_->PlaySong("b.fake", nullptr, 0, 0, -1));
    EXPECT_FALSE(player_->playing);
    EXPECT_TRUE(IsSilent(Callback()));
}

TEST_F(EngineTest, StartsThatCannotPlayFallThrough)
{
    struct Case {
        const char* what;
        FakeConfig config;
    };
    std::vector<Case> cases(5);
    cases[0].what = "ends in the pre-fill";
    // This start succeeds, but the first fill returns 0, so the engine must move on after
    // init_file has already reported success.
    cases[0].config.total_values = 0;
    cases[1].what = "three channels";
    cases[1].config.channels = 3;
    cases[2].what = "no channels";
    cases[2].config.channels = 0;
    cases[3].what = "rate 0";
    cases[3].config.frequency = 0;
    cases[4].what = "negative rate";
    cases[4].config.frequency = -44100;
    for (const Case& c : cases) {
        // Both fakes take ".fake", so the second gets its turn only when the first is rejected.
        Start({make_fake<0>(c.config), make_fake<1>()});
        EXPECT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1)) << c.what;
        EXPECT_EQ(fake<1>().starts, 1) << c.what;
        EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1) << c.what;

        // Alone, the start fails without touching the device.
        Start({make_fake<0>(c.config)});
        EXPECT_FALSE(player_->PlaySong("a.fake", nullptr, 0, 0, -1)) << c.what;
        EXPECT_FALSE(player_->Status().has_plugin) << c.what;
        EXPECT_TRUE(IsSilent(Callback())) << c.what;
    }
}

TEST_F(EngineTest, MemberDataGoesToInitDataOrATemporaryFile)
{
    FakeConfig by_data;
    by_data.use_init_data = true;
    by_data.extension = ".sid";
    Start({make_fake<0>(by_data), make_fake<1>()});
    const uint8_t bytes[] = {1, 2, 3, 4, 5};

    // The ".sid" fake has init_data and gets the bytes directly. The next song goes to a plug-in
    // with only init_file, so the engine has to write the bytes to a file first.
    ASSERT_TRUE(player_->PlaySong("Music/Song.SID", bytes, 5, 0, -1));
    EXPECT_EQ(fake<0>().last_data, std::vector<uint8_t>(bytes, bytes + 5));

    ASSERT_TRUE(player_->PlaySong("Music/Song.Fake", bytes, 5, 0, -1));
    // The temporary name drops the folder and is in lower case, but keeps the extension by which a
    // plug-in recognises its format.
    EXPECT_EQ(fake<1>().last_name, ".tmpsongs/tmp_song.fake");
    EXPECT_EQ(fake<1>().last_data, std::vector<uint8_t>(bytes, bytes + 5));
    EXPECT_TRUE(FileExists(".tmpsongs/tmp_song.fake"));

    // A name made of one leading separator stays inside the folder.
    ASSERT_TRUE(player_->PlaySong("/X.fake", bytes, 5, 0, -1));
    // Starting another song removes the temporary file of the one before.
    EXPECT_FALSE(FileExists(".tmpsongs/tmp_song.fake"));
    EXPECT_EQ(fake<1>().last_name, ".tmpsongs/tmp__x.fake");
    // Backslashes separate folders too, so only the part after the last one is used and the ".."
    // parts can't lead out of the folder.
    ASSERT_TRUE(player_->PlaySong("a\\..\\..\\b.fake", bytes, 5, 0, -1));
    EXPECT_EQ(fake<1>().last_name, ".tmpsongs/tmp_b.fake");

    // A name too long for the file system fails the start instead.
    const std::string long_name = std::string(300, 'n') + ".fake";
    EXPECT_FALSE(player_->PlaySong(long_name.c_str(), bytes, 5, 0, -1));
    EXPECT_FALSE(player_->playing);
}

TEST_F(EngineTest, FilesForInitDataOnlyPluginsAreReadWhole)
{
    FakeConfig by_data;
    by_data.use_init_data = true;
    Start({make_fake<0>(by_data)});
    {
        // The inner scope closes the stream, so the bytes are in the file before PlaySong reads
        // it.
        std::ofstream out("whole.fake", std::ios::binary);
        out << "abcdef";
    }
    ASSERT_TRUE(player_->PlaySong("whole.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(std::string(fake<0>().last_data.begin(), fake<0>().last_data.end()), "abcdef");
    // The engine has to read the file itself for such a plug-in, so a missing file fails the
    // start, unlike with the fake's init_file.
    EXPECT_FALSE(player_->PlaySong("missing.fake", nullptr, 0, 0, -1));
    EXPECT_FALSE(player_->PlaySong(".", nullptr, 0, 0, -1));
}

TEST_F(EngineTest, ForcedLength)
{
    Start({make_fake<0>()});
    // The fourth argument is a length in milliseconds that replaces the plug-in's own; the other
    // tests pass 0 to leave that alone.
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 2500, -1));
    EXPECT_EQ(player_->Status().length, 2500);
}

TEST_F(EngineTest, PeekSamples)
{
    FakeConfig low_rate;
    low_rate.frequency = 22050;
    Start({make_fake<0>(), make_fake<1>(low_rate)});
    std::vector<uint8_t> buf(2 * kChunk);
    EXPECT_EQ(player_->PeekSamples(buf.data(), kChunk), 0);

    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    WaitForTheDeviceBuffer();
    ASSERT_EQ(player_->PeekSamples(buf.data(), kChunk), kChunk);
    std::vector<int16_t> values(kValuesPerChunk);
    memcpy(values.data(), buf.data(), kChunk);
    EXPECT_EQ(FirstMismatch(values, 0, kValuesPerChunk), -1); // one chunk ahead
    EXPECT_EQ(player_->PeekSamples(buf.data(), 100), 0);      // never past the buffer

    Start({make_fake<1>(low_rate)}, 22050, 2);
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    ASSERT_EQ(player_->PeekSamples(buf.data(), kChunk), kChunk);
    memcpy(values.data(), buf.data(), kChunk);
    EXPECT_EQ(FirstMismatch(values, 0, 0), -1); // the oldest chunk
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);
}

// What a peek starts at, for a device that takes one or two chunks at a time.
TEST(PeekStart, ShowsAsFarAheadWithAnyDeviceBuffer)
{
    struct Case {
        int filled, device_chunks, played;
        bool high_rate;
        int start;
    };
    const Case cases[] = {
        {4, 1, 0, true, 1}, {4, 1, 0, false, 0}, {1, 1, 0, true, 0},  {0, 1, 0, true, 0},
        {4, 2, 0, true, 0}, {4, 2, 1, true, 1},  {4, 2, 0, false, 0}, {4, 2, 1, false, 0},
        {1, 2, 1, true, 0}, {0, 2, 1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(peek_start_chunk(c.filled, c.device_chunks, c.played, c.high_rate), c.start)
            << c.filled << " filled, " << c.played << " of " << c.device_chunks << " played";
}

// The device takes audio_device_chunks at each callback; the ring keeps up.
TEST_F(EngineTest, CallbacksOfTheDevicesSizePlayOnWithoutAGap)
{
    Start({make_fake<0>()});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    const int len = kChunk * audio_device_chunks(44100 * 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FirstMismatch(Callback(len), 0, int64_t{i} * len / 2), -1) << i;
}

// A peek shows only filled chunks: with room for all of them it leaves out the
// one about to play, and with just one filled it shows that one.
TEST_F(EngineTest, PeekSamplesShowsOnlyFilledChunks)
{
    FakeConfig three_chunks;
    three_chunks.total_values = 3 * kValuesPerChunk;
    Start({make_fake<0>(), make_fake<1>(three_chunks)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    WaitForTheDeviceBuffer();
    std::vector<uint8_t> buf(64 * kChunk);
    const int peeked = player_->PeekSamples(buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(peeked, 0);
    ASSERT_LT(peeked, static_cast<int>(buf.size()));
    std::vector<int16_t> values(static_cast<size_t>(peeked) / 2);
    memcpy(values.data(), buf.data(), static_cast<size_t>(peeked));
    EXPECT_EQ(FirstMismatch(values, 0, kValuesPerChunk), -1);

    Start({make_fake<1>(three_chunks)});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    Callback();
    Callback();
    ASSERT_EQ(player_->PeekSamples(buf.data(), 2 * kChunk), kChunk);
    values.resize(kValuesPerChunk);
    memcpy(values.data(), buf.data(), kChunk);
    EXPECT_EQ(FirstMismatch(values, 0, 2 * kValuesPerChunk), -1);
}

TEST_F(EngineTest, PauseOutputsSilenceAndHoldsThePosition)
{
    Start({make_fake<0>()});
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    player_->paused = true;
    EXPECT_TRUE(IsSilent(Callback()));
    EXPECT_EQ(player_->position, 0);
    player_->paused = false;
    // The first audible chunk after the pause is chunk 0, so the silent callback used up no
    // decoded data.
    EXPECT_EQ(FirstMismatch(Callback(), 0, 0), -1);
}

TEST_F(EngineTest, StatusCopiesTheSongInformation)
{
    FakeConfig config;
    config.subtunes = 3;
    config.length = 5000;
    Start({make_fake<0>(config)});
    ASSERT_TRUE(player_->PlaySong("dir/a.fake", nullptr, 0, 0, -1));
    const SongStatus s = player_->Status();
    EXPECT_TRUE(s.playing);
    EXPECT_TRUE(s.has_plugin);
    EXPECT_EQ(s.frequency, 44100);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.length, 5000);
    EXPECT_EQ(s.subtunes, 3);
    EXPECT_EQ(s.volume, MusicPlayer::kMaxVolume);
    ASSERT_EQ(s.info_count, 1);
    EXPECT_EQ(s.info_keys[0], "Title");
    EXPECT_EQ(s.info_values[0], "dir/a.fake");
}

TEST_F(EngineTest, ChangingFormatReopensTheDevice)
{
    FakeConfig mono;
    mono.channels = 1;
    mono.frequency = 22050;
    mono.extension = ".mono";
    // No audio lock is held in this test, so SDL's thread consumes the songs on its own. The
    // default 1 << 22 values last about 48 seconds at 44100 Hz stereo; the huge total keeps a song
    // from running out before the checks.
    mono.total_values = int64_t{1} << 40;
    FakeConfig stereo;
    stereo.total_values = int64_t{1} << 40;
    // Builds the player without Start, so no device is open and PlaySong has to open one in the
    // song's format.
    player_ = std::make_unique<MusicPlayer>(
        false, std::vector<PluginRegistration>{make_fake<0>(stereo), make_fake<1>(mono)});
    EXPECT_FALSE(player_->audio_open());
    ASSERT_TRUE(player_->PlaySong("a.mono", nullptr, 0, 0, -1));
    EXPECT_TRUE(player_->audio_open());
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_TRUE(player_->playing);
    EXPECT_EQ(player_->Status().channels, 2);
}
