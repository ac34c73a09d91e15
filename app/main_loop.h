// The main loop's passes and its dispatch of one action, apart from what they
// act on, so that they can run against recording fakes. Main thread only.
#pragma once

class IState;

// What one pass acts on.
class LoopHost {
  public:
    virtual ~LoopHost() = default;
    virtual void Delay(int ms) = 0;
    virtual void AppUpdate() = 0;
    virtual void AppDraw() = 0;
    virtual void AppHandleKey(int action) = 0;
    virtual int PollInput(int elapsed_ms) = 0;
    virtual int ReadBatteryLevel() = 0;
    virtual void SetLed(int id, int value) = 0;
    virtual void SetBacklight(int on) = 0;
    virtual bool CpuScaling() = 0;
    // The clock last requested (-1 none) and a new request (also recorded).
    virtual int CpuClock() = 0;
    virtual void SetCpuClock(int mhz) = 0;
};

struct LoopState {
    IState* browser = nullptr;
    IState* playlist = nullptr;
    IState* save = nullptr;
    IState* current = nullptr;
    bool screen_on = true;
    bool hold = false;
    int pass = 0; // counts to the periodic battery and clock refresh
};

constexpr int kPassMs = 60;
constexpr int kRefreshPasses = 50;
constexpr int kMinSpeedMhz = 200;
constexpr int kSpeedStepMhz = 12;

// One pass: delay, updates, the periodic refresh, redraw, one polled action.
// False when the action was QUIT or kCloseRequest.
bool run_pass(LoopState& loop, LoopHost& host);
// What the main loop does with one polled action (0 for none): hold mode,
// the hold switch, the global handler, state switches and the state's key
// handler, BLANK and SPEED. False for QUIT, and for kCloseRequest at once,
// whatever the hold mode.
bool dispatch_action(LoopState& loop, LoopHost& host, int action);
