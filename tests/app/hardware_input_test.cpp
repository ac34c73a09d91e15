// The hardware helpers as the main loop and Input see them: battery levels,
// the power button and hold switch edges, and their order against SDL events.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/input.h"
#include "app/key_action.h"
#include "hw/hardware.h"
#include "hw/pc_hardware.h"

namespace {

constexpr uint32_t kPowerPin = 0x20000000;
constexpr uint32_t kHoldPin = 0x00400000;

// Pins are active low: a pressed button or a switch turned on reads 0.
void set_pins(bool power, bool hold)
{
    // Starts with all bits set, meaning nothing pressed, and clears one bit for each active input.
    // set_pins(true, false) gives 0xDFFFFFFF.
    uint32_t pins = 0xFFFFFFFF;
    if (power)
        pins &= ~kPowerPin;
    if (hold)
        pins &= ~kHoldPin;
    pc_hardware::set_gpio_pins(pins);
}

TEST(Battery, MillivoltsToLevel)
{
    // Several rows sit on both sides of a step: 4017 gives 37 but 4016 gives 33, and 3149 gives 18
    // but 3148 gives 17. Moving a threshold by one millivolt there fails the test.
    struct Case {
        int millivolts, level;
    };
    const Case cases[] = {
        {4017, 37}, {4200, 37}, {4016, 33}, {3975, 33}, {3884, 32}, {3816, 31},
        {3797, 30}, {3796, 29}, {3638, 29}, {3616, 28}, {3589, 27}, {3546, 26},
        {3545, 25}, {3409, 25}, {3350, 23}, {3306, 22}, {3274, 21}, {3235, 20},
        {3197, 19}, {3149, 18}, {3148, 17}, {0, 17},
    };
    const std::string name = "battery_" + std::to_string(getpid()) + ".txt";
    const char* path = name.c_str();
    setenv(pc_hardware::kBatteryFileVariable, path, 1);
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the number is on disk
        // before the level is read.
        std::ofstream(path) << c.millivolts << "\n";
        EXPECT_EQ(read_battery_level(), c.level) << c.millivolts;
    }
    remove(path);
    // A missing file and, below, an unset variable both give 17, the same level as 0 millivolts.
    EXPECT_EQ(read_battery_level(), 17); // no file
    unsetenv(pc_hardware::kBatteryFileVariable);
    EXPECT_EQ(read_battery_level(), 17);
}

TEST(Gpio, PowerReportsOncePerPressHoldReportsBothWays)
{
    // Polling once with everything released makes the pollers' remembered state known, so the
    // first step really is a press whatever ran before.
    set_pins(false, false);
    poll_power_button();
    poll_hold_switch();
    struct Step {
        bool power, hold;
        bool power_reported, hold_reported;
    };
    // Power is reported on steps 0 and 3, when it goes down, and not while held or on release.
    // Hold is reported on step 4 when it turns on and again on step 6 when it turns off.
    const Step steps[] = {
        {true, false, true, false},  {true, false, false, false},  {false, false, false, false},
        {true, false, true, false},  {false, true, false, true},   {false, true, false, false},
        {false, false, false, true}, {false, false, false, false},
    };
    int n = 0;
    for (const Step& s : steps) {
        set_pins(s.power, s.hold);
        EXPECT_EQ(poll_power_button(), s.power_reported) << "step " << n;
        EXPECT_EQ(poll_hold_switch(), s.hold_reported) << "step " << n;
        ++n;
    }
}

class InputPoll : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE), nullptr);
        // Brings the pins and both pollers back to the released state, then empties the SDL queue,
        // so a test sees just the events it pushes itself.
        set_pins(false, false);
        poll_power_button();
        poll_hold_switch();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    void TearDown() override { SDL_Quit(); }

    // Queues one key event. It returns void because a fatal gtest assertion needs that; a failed
    // push ends this helper but not the calling test.
    static void Push(int type, int key)
    {
        SDL_Event event{};
        event.type = static_cast<Uint8>(type);
        event.key.type = static_cast<Uint8>(type);
        event.key.keysym.sym = static_cast<SDLKey>(key);
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
};

TEST_F(InputPoll, HardwareFirstAndNoEventLost)
{
    Input input("no_such_keymappings.cfg");
    // R is released while the hold switch moves: the release must not be
    // lost, or the next START would quit.
    Push(SDL_KEYDOWN, SDLK_BACKSPACE);
    EXPECT_EQ(input.Poll(60), 0);
    Push(SDL_KEYUP, SDLK_BACKSPACE);
    set_pins(false, true);
    // The switch edge is returned first and the release stays queued, to be taken by the next
    // poll.
    EXPECT_EQ(input.Poll(60), kHoldSwitch);
    EXPECT_EQ(input.Poll(60), 0); // R up
    Push(SDL_KEYDOWN, SDLK_RETURN);
    // Hold is already on, so power is the one new edge here. It wins over the queued START, which
    // then gives kPause; with R still counted as held it would give kQuit.
    set_pins(true, true);
    EXPECT_EQ(input.Poll(60), kQuit); // the power button
    EXPECT_EQ(input.Poll(60), kPause);
    EXPECT_EQ(input.Poll(60), 0);
}

TEST_F(InputPoll, MovingMouseCrowdsNoKeyOut)
{
    Input input("no_such_keymappings.cfg");
    // Far more motion than SDL's queue holds, as a mouse moved over the window.
    for (int i = 0; i < 300; ++i)
        SDL_WarpMouse(static_cast<Uint16>(10 + i % 200), static_cast<Uint16>(10 + i % 2));
    Push(SDL_KEYDOWN, SDLK_DOWN);
    Push(SDL_KEYUP, SDLK_DOWN);
    EXPECT_EQ(input.Poll(60), kDown);
    EXPECT_EQ(input.Poll(60), 0);
    SDL_Event event;
    // Nothing may be left over: the motion has been consumed along with the key press and its
    // release.
    EXPECT_EQ(SDL_PollEvent(&event), 0);
}

TEST_F(InputPoll, KeyMappedHardwareActions)
{
    const std::string name = "keymappings_hw_" + std::to_string(getpid()) + ".cfg";
    const char* path = name.c_str();
    std::ofstream(path) << "POWER = PAUSE\nHOLD = HOLD\n";
    Input input(path);
    remove(path);
    set_pins(true, false);
    EXPECT_EQ(input.Poll(60), kPause);
    // Power is still down from the step before and gives no second edge, so the mapped hold action
    // comes through.
    set_pins(true, true);
    EXPECT_EQ(input.Poll(60), kHold);
}

} // namespace
