/*
 * Runs one timed pass of the player and decides what a polled action does. run_pass updates the
 * application and the current state, redraws if the screen is on, then hands the polled action to
 * dispatch_action. Its false result travels back through run_pass to end the loop.
 */
#include "app/main_loop.h"

#include <algorithm>
#include <cstdio>

#include "app/key_action.h"
#include "states/state.h"
#include "ui/led_control.h"

namespace {

void switch_state(LoopState& loop, IState* target)
{
    // Asking for the state already shown goes back to the browser, so the same key opens and
    // closes a screen.
    IState* next = loop.current == target ? loop.browser : target;
    next->Enter();
    loop.current = next;
}

} // namespace

bool dispatch_action(LoopState& loop, LoopHost& host, int action)
{
    if (action == kCloseRequest)
        return false;
    if (action == kHold || action == kHoldSwitch) {
        loop.hold = !loop.hold;
        host.SetLed(kLedHold, loop.hold);
        if (action == kHoldSwitch) {
            loop.screen_on = !loop.screen_on;
            host.SetBacklight(loop.screen_on);
        }
    }
    // Hold is toggled above, so the action that releases it gets past this check and reaches the
    // handlers too.
    if (loop.hold || action == kNoAction)
        return true;
    host.AppHandleKey(action);
    if (action == kPlaylist) {
        switch_state(loop, loop.playlist);
        return true;
    }
    if (action == kSave) {
        switch_state(loop, loop.save);
        return true;
    }
    loop.current->HandleKey(action);
    if (action == kBlank) {
        loop.screen_on = !loop.screen_on;
        host.SetBacklight(loop.screen_on);
    } else if (action == kSpeed && host.CpuScaling()) {
        // From 228 the steps are 216, 204 and then 200, where the minimum stops them.
        const int mhz = std::max(host.CpuClock() - kSpeedStepMhz, kMinSpeedMhz);
        fprintf(stderr, "main - Setting clockfreq to %d\n", mhz);
        host.SetCpuClock(mhz);
        host.SetLed(kLedClock, mhz * 2 / 25);
    } else if (action == kQuit) {
        return false;
    }
    return true;
}

bool run_pass(LoopState& loop, LoopHost& host)
{
    host.Delay(kPassMs);
    host.AppUpdate();
    loop.current->Update();
    // The count runs from 0 to 50, so a refresh comes every 51 passes, about three seconds at 60
    // ms.
    if (loop.pass == kRefreshPasses) {
        loop.pass = 0;
        const int level = host.ReadBatteryLevel();
        host.SetLed(kLedBattery, (level - 18) * 2 / 3);
        host.SetLed(kLedClock, host.CpuClock() / 21);
    } else {
        ++loop.pass;
    }
    if (loop.screen_on)
        host.AppDraw();
    return dispatch_action(loop, host, host.PollInput(kPassMs));
}
