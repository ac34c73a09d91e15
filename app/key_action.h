// The action codes that buttons produce and the main loop, the application
// and the UI states act on. 0 means no action.
#pragma once

enum KeyAction {
    kNoAction = 0,
    kUp = 1,
    kDown = 2,
    kPageUp = 3,
    kPageDown = 4,
    kEnter = 5,
    kBack = 6,
    kQuit = 7,
    kVolumeUp = 8,
    kVolumeDown = 9,
    kRepeat = 10,
    kShuffle = 11,
    kFastForward = 12,
    kRewind = 13,
    kPause = 14,
    kLengthUp = 15,
    kLengthDown = 16,
    kPlaylistAdd = 17,
    kPlaylist = 18,
    kNext = 19,
    kPrev = 20,
    kBlank = 21,
    kHold = 22,
    kSpeed = 23,
    kDelete = 24,
    kScreenshot = 25,
    kSave = 27,
    kIncSubtune = 28,
    kDecSubtune = 29,
    kBlendUp = 30,
    kBlendDown = 31,
    kToggleBlend = 32,
    kHoldSwitch = 33,
    // Never in the key map: the window was closed or the process was asked
    // to end (SDL_QUIT). Quits like QUIT, also in hold mode.
    kCloseRequest = 34,
};

// Set in a key-map entry for an action that repeats while its key is held.
constexpr int kAutoRepeat = 0x80;
