// A UI state: what the list pane shows and what the keys do to it.
// Main thread only.
#pragma once

class IState {
  public:
    virtual ~IState() = default;
    // Shows the state's list and title in the list pane.
    virtual void Enter() = 0;
    virtual void Leave() {}
    // Once per main-loop pass; the result is not used.
    virtual int Update() { return 1; }
    // An action code that the main loop and the application passed on.
    virtual int HandleKey(int action) = 0;
};
