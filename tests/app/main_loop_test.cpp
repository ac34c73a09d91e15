#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_action.h"
#include "states/state.h"

namespace {

using Log = std::vector<std::string>;

// A state that does nothing but log its calls under its own name, which shows which state the loop
// picked.
class RecordingState : public IState {
  public:
    RecordingState(const char* name, Log& log) : name_(name), log_(log) {}
    void Enter() override { log_.push_back(name_ + ".Enter"); }
    int Update() override
    {
        log_.push_back(name_ + ".Update");
        return 1;
    }
    int HandleKey(int action) override
    {
        log_.push_back(name_ + ".Key " + std::to_string(action));
        return 1;
    }

  private:
    std::string name_;
    Log& log_;
};

// Logs what the loop asks of the hardware and the app. Its answers come from the public fields,
// which a test sets beforehand.
class RecordingHost : public LoopHost {
  public:
    explicit RecordingHost(Log& log) : log_(log) {}
    void Delay(int ms) override { log_.push_back("Delay " + std::to_string(ms)); }
    void AppUpdate() override { log_.push_back("App.Update"); }
    void AppDraw() override { log_.push_back("App.Draw"); }
    void AppHandleKey(int action) override { log_.push_back("App.Key " + std::to_string(action)); }
    int PollInput(int elapsed_ms) override
    {
        log_.push_back("Poll " + std::to_string(elapsed_ms));
        // The action is not cleared after being read, so it comes back on each pass until the test
        // changes it.
        return next_action;
    }
    int ReadBatteryLevel() override
    {
        log_.push_back("Battery");
        return battery_level;
    }
    void SetLed(int id, int value) override
    {
        log_.push_back("Led " + std::to_string(id) + "=" + std::to_string(value));
    }
    void SetBacklight(int on) override { log_.push_back("Backlight " + std::to_string(on)); }
    // The CpuScaling and CpuClock queries are answered without a log line, so they do not show up
    // in the expected lists.
    bool CpuScaling() override { return cpu_scaling; }
    int CpuClock() override { return clock; }
    void SetCpuClock(int mhz) override
    {
        // Keeps the new clock, so the next speed step starts from the value the last one set.
        clock = mhz;
        log_.push_back("Clock " + std::to_string(mhz));
    }

    int next_action = 0;
    int battery_level = 17;
    bool cpu_scaling = false;
    // -1 means that no clock is set; the refresh then shows 0 on LED 177.
    int clock = -1;

  private:
    Log& log_;
};

class MainLoop : public ::testing::Test {
  protected:
    MainLoop()
        : browser_("Browser", log_), playlist_("PlayList", log_), save_("Save", log_), host_(log_)
    {
        loop_.browser = &browser_;
        loop_.playlist = &playlist_;
        loop_.save = &save_;
        // The browser is the starting state, as the tests below expect.
        loop_.current = &browser_;
    }
    // Dispatches the actions and returns what they did.
    Log Dispatch(std::initializer_list<int> actions)
    {
        // Drops the earlier lines, so the result holds just what these actions caused.
        log_.clear();
        for (int action : actions)
            dispatch_action(loop_, host_, action);
        return log_;
    }

    // Declared before the states and the host, since they keep references to it and have to be
    // destroyed first.
    Log log_;
    RecordingState browser_, playlist_, save_;
    RecordingHost host_;
    LoopState loop_;
};

TEST_F(MainLoop, OnePassInOrder)
{
    host_.next_action = kEnter;
    EXPECT_TRUE(run_pass(loop_, host_));
    // The app draws before input is polled, so an action shows on the next pass at the earliest.
    // The app gets the action before the current state does.
    EXPECT_EQ(log_, (Log{"Delay 60", "App.Update", "Browser.Update", "App.Draw", "Poll 60",
                         "App.Key 5", "Browser.Key 5"}));
}

TEST_F(MainLoop, RefreshOnEvery51stPassAndNoDrawWithScreenOff)
{
    host_.battery_level = 37;
    host_.clock = 228;
    // Fifty passes bring the counter to the point where the next one refreshes battery and clock.
    // That pass also runs with the screen off, so App.Draw is missing from its log.
    for (int pass = 1; pass <= 50; ++pass)
        run_pass(loop_, host_);
    log_.clear();
    loop_.screen_on = false;
    run_pass(loop_, host_);
    EXPECT_EQ(log_, (Log{"Delay 60", "App.Update", "Browser.Update", "Battery", "Led 203=12",
                         "Led 177=10", "Poll 60"}));
    log_.clear();
    // The refresh has started the count again, so the pass right after it does not read the
    // battery.
    run_pass(loop_, host_);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "Battery"), 0);
}

TEST_F(MainLoop, BatteryBarAndUnsetClock)
{
    struct Case {
        int level, bar;
    };
    for (const Case c :
         {Case{37, 12}, Case{33, 10}, Case{25, 4}, Case{19, 0}, Case{18, 0}, Case{17, 0}}) {
        host_.battery_level = c.level;
        // Puts the counter at its limit, so the very next pass refreshes without fifty idle ones
        // before it.
        loop_.pass = kRefreshPasses;
        log_.clear();
        run_pass(loop_, host_);
        // Delay, two updates and the battery reading fill places 0 to 3, which puts the bar at 4
        // and the clock at 5. This holds with the screen on because the refresh comes before the
        // drawing.
        EXPECT_EQ(log_[4], "Led 203=" + std::to_string(c.bar)) << c.level;
        EXPECT_EQ(log_[5], "Led 177=0");
    }
}

TEST_F(MainLoop, Dispatch)
{
    struct Case {
        const char* what;
        std::vector<int> actions;
        Log expected;
    };
    // Turning hold on is not passed to the app or the state, but the action that turns it off is.
    // Leaving the save or play list screen goes to the browser, not to the screen before: kSave,
    // kPlaylist, kSave, kSave ends with Browser.Enter. On a change of screen, the new state gets
    // Enter and no state gets the key.
    const std::vector<Case> cases = {
        {"nothing", {0}, {}},
        {"hold drops every other action",
         {kHold, kEnter, kBlank, kHold},
         {"Led 12=1", "Led 12=0", "App.Key 22", "Browser.Key 22"}},
        {"hold switch toggles hold and the screen",
         {kHoldSwitch, kEnter, kHoldSwitch},
         {"Led 12=1", "Backlight 0", "Led 12=0", "Backlight 1", "App.Key 33", "Browser.Key 33"}},
        {"blank",
         {kBlank, kBlank},
         {"App.Key 21", "Browser.Key 21", "Backlight 0", "App.Key 21", "Browser.Key 21",
          "Backlight 1"}},
        {"playlist there and back",
         {kPlaylist, kEnter, kPlaylist},
         {"App.Key 18", "PlayList.Enter", "App.Key 5", "PlayList.Key 5", "App.Key 18",
          "Browser.Enter"}},
        {"save, then playlist from save, then save from playlist",
         {kSave, kPlaylist, kSave, kSave},
         {"App.Key 27", "Save.Enter", "App.Key 18", "PlayList.Enter", "App.Key 27", "Save.Enter",
          "App.Key 27", "Browser.Enter"}},
        {"speed without clock scaling reaches the state only",
         {kSpeed},
         {"App.Key 23", "Browser.Key 23"}},
        {"global actions reach the state too", {kVolumeUp}, {"App.Key 8", "Browser.Key 8"}},
    };
    for (const Case& c : cases) {
        // A fresh LoopState for each case keeps hold, the screen and the current state from
        // leaking into the next one.
        loop_ = LoopState{&browser_, &playlist_, &save_, &browser_};
        log_.clear();
        for (int action : c.actions)
            dispatch_action(loop_, host_, action);
        EXPECT_EQ(log_, c.expected) << c.what;
    }
}

TEST_F(MainLoop, HoldSwitchOnBlankedScreenLightsIt)
{
    Dispatch({kBlank});
    EXPECT_FALSE(loop_.screen_on);
    // The switch flips the screen instead of forcing it off, so a blanked screen lights up while
    // hold turns on.
    EXPECT_EQ(Dispatch({kHoldSwitch}), (Log{"Led 12=1", "Backlight 1"}));
    EXPECT_TRUE(loop_.screen_on);
    EXPECT_TRUE(loop_.hold);
}

TEST_F(MainLoop, SpeedStepsDownToTheFloor)
{
    host_.cpu_scaling = true;
    host_.clock = 228;
    // One step takes 12 off the clock, 228 to 216. From 206 it would give 194, which is raised to
    // the floor of 200, and at the floor the same clock is set once more.
    EXPECT_EQ(Dispatch({kSpeed}), (Log{"App.Key 23", "Browser.Key 23", "Clock 216", "Led 177=17"}));
    host_.clock = 206;
    EXPECT_EQ(Dispatch({kSpeed}), (Log{"App.Key 23", "Browser.Key 23", "Clock 200", "Led 177=16"}));
    EXPECT_EQ(Dispatch({kSpeed}), (Log{"App.Key 23", "Browser.Key 23", "Clock 200", "Led 177=16"}));
}

TEST_F(MainLoop, QuitEndsTheLoopAfterTheHandlers)
{
    host_.next_action = kQuit;
    EXPECT_FALSE(run_pass(loop_, host_));
    // The app and the state still get kQuit before the loop ends, so they can react to it.
    EXPECT_EQ(log_.back(), "Browser.Key 7");
    loop_.hold = true;
    // In hold mode kQuit is dropped like other actions, and the loop goes on.
    EXPECT_TRUE(dispatch_action(loop_, host_, kQuit));
}

TEST_F(MainLoop, CloseRequestEndsTheLoopEvenInHoldMode)
{
    for (const bool hold : {false, true}) {
        loop_.hold = hold;
        log_.clear();
        EXPECT_FALSE(dispatch_action(loop_, host_, kCloseRequest)) << hold;
        // The close request is taken before the hold check and before the handlers, so nothing is
        // logged in either mode.
        EXPECT_TRUE(log_.empty()) << hold;
    }
}

} // namespace
