// Turns the console's buttons into KeyAction codes.
//
// The d-pad, face buttons, START and SELECT arrive as SDL key events; the
// shoulders L (Tab) and R (Backspace) only modify them; the power button and
// the hold switch come from the hardware layer. A map of 2048 entries indexed
// by key code OR modifier bits gives each combination's action, optionally
// flagged kAutoRepeat. Main thread only.
#pragma once

#include <SDL/SDL.h>

#include <array>
#include <cstdint>

class Input {
  public:
    static constexpr int kMapSize = 2048;
    static constexpr int kModL = 0x200;
    static constexpr int kModR = 0x400;
    static constexpr int kPowerButton = -2;
    static constexpr int kHoldSwitch = -3;
    static constexpr int kFirstRepeatMs = 160;
    static constexpr int kRepeatMs = 40;

    // The built-in map, then the lines of keymap_path (a missing file keeps
    // the built-in map). Keeps mouse and joystick events out of SDL's queue
    // from then on (SDL drops the events pending at that moment); call it
    // after SDL is initialised.
    explicit Input(const char* keymap_path = "keymappings.cfg");

    // One action code (1..34) or 0. Polls the hold switch and the power
    // button first and takes an SDL event only when neither reports, so no
    // event is ever dropped. elapsed_ms: time since the previous call.
    int Poll(int elapsed_ms);
    // The part of Poll after the hardware: event is the SDL event taken, or
    // NULL when the queue was empty. SDL_QUIT gives kCloseRequest.
    int HandleEvent(const SDL_Event* event, int elapsed_ms);

    // Key-map index (key code OR modifier bits) of a button name such as
    // "MOD_L_UP"; kPowerButton, kHoldSwitch, or -1 for an unknown name. Names
    // match as prefixes: the text may go on with anything.
    static int ParseButton(const char* text);
    // Action code of a name such as "+VOLUP" (kAutoRepeat for the '+'),
    // matched as a prefix; -1 for an unknown name.
    static int ParseAction(const char* text);

    int entry(int index) const { return key_map_[index]; }
    int power_action() const { return power_action_; }
    int hold_action() const { return hold_action_; }

  private:
    void SetDefaults();
    void LoadKeyMappings(const char* path);
    int KeyDown(int key);

    std::array<uint8_t, kMapSize> key_map_{};
    int modifiers_ = 0;
    uint8_t held_action_ = 0;
    int repeat_timer_ = 0;
    int power_action_ = 7;
    int hold_action_ = 33;
};
