/*
 * Computes the pane rectangles by plain arithmetic on the screen size, margins and font height,
 * with no drawing. Negative inputs are raised to zero first. The right-hand column is then stacked
 * downwards, and a final pass pushes each rectangle inside the screen.
 */
#include "app/layout.h"

#include <algorithm>

namespace {

// Moves r into [0, limit_w) x [0, limit_h), shrinking it where it is larger.
Rect keep_inside(Rect r, int limit_w, int limit_h)
{
    // Sizes are limited before positions, so the upper bound limit_w - r.w cannot be negative;
    // std::clamp needs its bounds in order.
    r.w = std::clamp(r.w, 0, limit_w);
    r.h = std::clamp(r.h, 0, limit_h);
    r.x = std::clamp(r.x, 0, limit_w - r.w);
    r.y = std::clamp(r.y, 0, limit_h - r.h);
    return r;
}

} // namespace

ScreenLayout compute_layout(const LayoutInput& in)
{
    const int W = std::max(in.width, 0), H = std::max(in.height, 0);
    const int HM = std::max(in.hmargin, 0), VM = std::max(in.vmargin, 0);
    const int SP = std::max(in.spacing, 0), fh = std::clamp(in.font_height, 0, H);
    const int ledW = std::max(in.led_width, 0), ledH = std::max(in.led_height, 0);
    const int column_x = W - HM - ledW;
    const int top = VM + SP + fh;
    // The column may reach into the bottom margin, never past the screen.
    const int bottom = H;

    ScreenLayout out;
    out.led = {column_x, top, ledW, ledH};
    out.list = {HM, top, std::max(W - 2 * HM - ledW - SP, 0), std::max(H - 2 * VM - fh - SP, 0)};

    const int spectrum_h = ledW / 3;
    const int info_y = top + ledH + SP;
    // With the default margins on 320x240, a 100x60 LED panel and font height 10, info_y is 84 and
    // the room 240 - 33 - 5 - 84 = 118. The wanted 132 is cut to 118, and the spectrum fills rows
    // 207 to 239.
    const int room_for_info = bottom - spectrum_h - SP - info_y;
    const int info_h = std::clamp(11 * fh + 22, 0, std::max(room_for_info, 0));
    out.info = {column_x, info_y, ledW, info_h};
    const int spectrum_y = info_y + info_h + SP;
    out.spectrum = {column_x, spectrum_y, ledW,
                    std::clamp(spectrum_h, 0, std::max(bottom - spectrum_y, 0))};

    out.led = keep_inside(out.led, W, H);
    out.list = keep_inside(out.list, W, H);
    out.info = keep_inside(out.info, W, H);
    out.spectrum = keep_inside(out.spectrum, W, H);

    out.label_x = std::max(W - HM - in.label_width, 0);
    out.label_y = std::max(H - VM - fh, 0);
    out.subtitle_x = 74;
    out.subtitle_y = VM;
    return out;
}
