// The song-information pane: up to five label/value pairs and the length.
// Main thread only.
#pragma once

#include <string>

#include "ui/pane.h"

class SongInfoPane : public Pane {
public:
    static constexpr int kMaxPairs = 5;

    SongInfoPane(int x, int y, int w, int h, Screen* screen = nullptr);

    int Render() override;

    // n is kept within 0..5.
    void SetCount(int n);
    // Whole seconds; shown when above 0.
    void SetLength(int seconds);
    // Slot i in 0..4 (others are ignored); texts of any length are copied.
    void SetLabel(const char* text, int i);
    void SetValue(const char* text, int i);

    int length = -1;
    int count = 0;
    std::string labels[kMaxPairs];
    std::string values[kMaxPairs];
};
