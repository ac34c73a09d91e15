// The engine asks the hardware layer for the clock its plug-in wants.
#include <gtest/gtest.h>

#include "hw/hardware.h"
#include "hw/pc_hardware.h"
#include "tests/player/engine_fixture.h"

// Two fake plug-ins ask for different clocks, and the file extension picks between them.
TEST_F(EngineTest, ClockFollowsThePluginWithScalingOn)
{
    FakeConfig fast;
    fast.clockfreq = 430;
    FakeConfig slow;
    slow.clockfreq = 300;
    slow.extension = ".slow";
    player_ = std::make_unique<MusicPlayer>(
        true, std::vector<PluginRegistration>{make_fake<0>(fast), make_fake<1>(slow)});
    ASSERT_TRUE(player_->InitSound(44100, 2));
    // Drops what was recorded earlier, so the five writes counted below are one clock change.
    pc_hardware::clear_register_writes();
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(cpu_clock, 430);
    EXPECT_TRUE(player_->fast_clock);
    EXPECT_EQ(pc_hardware::register_writes().size(), 5u);
    ASSERT_TRUE(player_->PlaySong("a.slow", nullptr, 0, 0, -1));
    EXPECT_EQ(cpu_clock, 300);
    EXPECT_FALSE(player_->fast_clock);
    // 82 is the refresh value for 300 MHz, which shows that the registers followed and not just
    // cpu_clock.
    EXPECT_EQ(pc_hardware::emc_register(0x8C), 82);

    // With scaling off the wish for 430 must be ignored; cpu_clock is still 300 from the slow
    // song.
    player_ =
        std::make_unique<MusicPlayer>(false, std::vector<PluginRegistration>{make_fake<0>(fast)});
    ASSERT_TRUE(player_->InitSound(44100, 2));
    ASSERT_TRUE(player_->PlaySong("a.fake", nullptr, 0, 0, -1));
    EXPECT_EQ(cpu_clock, 300);
}
