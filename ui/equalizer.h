// The spectrum pane: 26 bars that jump to their band's level and fall by 6
// pixels a frame, drawn on every second row in a three-colour ramp.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/pane.h"

class Equalizer : public Pane {
public:
    static constexpr int kBands = 26;

    // Fills with EQBGCOL; band_width = w / 26 for good.
    Equalizer(int x, int y, int w, int h, Screen* screen = nullptr);

    void SetPosition(int x, int y) override;
    void SetSize(int w, int h) override;
    void DrawFrame(bool bevel) override;
    // Draws the bars and lowers them; 0 (nothing to update) while no bar
    // height differs from what the pane shows.
    int Render() override;

    // The bar colour ramp for the current height.
    void MakeColors();
    // Turns n mono samples (1024, 2048 or 4096; overwritten) into the
    // spectrum and raises the bars. The same samples as the previous Feed
    // reuse its spectrum.
    void Feed(int16_t* samples, int n);
    // Empties spectrum and bars and blacks out the pane.
    void Clear();

    int activity = 0;
    int bands = kBands;
    int band_width;
    int band_start[32] = {};
    int16_t levels[kBands] = {};
    int16_t spectrum[16384] = {};
    uint32_t bar_colors[64] = {};
    int color_count = 0;     // defined entries of bar_colors
    int transforms = 0;      // spectra computed so far

private:
    std::vector<int16_t> fed_;   // the samples of the last Feed
    int shown_rows_[kBands] = {};
    bool shown_ = false;         // shown_rows_ are what the pane shows
};
