// Choosing where the play list is saved: folders, existing ".vpl" files and
// the offers of a new file. Main thread only.
#pragma once

#include "states/state.h"

class SaveState : public IState {
  public:
    void Enter() override;
    int HandleKey(int action) override;
};

extern SaveState save_state;
