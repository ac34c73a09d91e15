// The LED status panel: an 8-bit bitmap whose pixel values name LED cells
// (0 background), drawn through the cells' lit or unlit colours.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/pane.h"

// Ids of LedControl::Set.
enum LedId {
    kLedVolume = 2,        // bar of 10: volume step / 5
    kLedHold = 12,
    kLedPlaying = 13,
    kLedRepeat = 16,
    kLedShuffle = 17,
    kLedTime = 18,         // seconds: minutes on 3 digits, seconds on 2
    kLedSubtune = 93,      // 2 digits
    kLedSubtunes = 123,    // 2 digits
    kLedLeftLevel = 153,   // bar of 12
    kLedRightLevel = 165,  // bar of 12
    kLedClock = 177,       // bar of 20
    kLedBusy = 197,        // bar of 6
    kLedBattery = 203,     // bar of 12
};

class LedControl : public Pane {
public:
    // path NULL or unreadable: a blank 104 x 56 panel. The pane takes the
    // bitmap's size.
    LedControl(const char* path, int x, int y, Screen* screen = nullptr);
    ~LedControl() override;
    LedControl(const LedControl&) = delete;
    LedControl& operator=(const LedControl&) = delete;

    int Render() override;
    // Lights or darkens the cells of id; marks the content dirty when a cell
    // changed.
    void Set(int id, int value);
    // value in decimal on digits groups of 15 cells from cell first (a 3 x 5
    // dot matrix each); a negative value leaves the digits unlit.
    void SetDigits(int first, int value, int digits);
    bool IsLit(int cell) const { return cell_colors[cell & 255] == lit_color; }

    SDL_Surface* bitmap = nullptr;
    uint16_t cell_colors[256];
    uint16_t unlit_color;
    uint16_t lit_color;

private:
    void SetCell(int cell, bool lit);
    void SetBar(int first, int cells, int value);
};
