// The play list: play a row, jump to the playing row, play a row next,
// delete rows, edit lengths and subtunes. Main thread only.
#pragma once

#include "states/state.h"

class PlayListState : public IState {
  public:
    void Enter() override;
    int HandleKey(int action) override;
};

extern PlayListState play_list_state;
