// The theme file: its values over the defaults, and the layout they give,
// which must keep every pane on the screen.
#include <cstdlib>

#include "app/layout.h"
#include "app/theme.h"
#include "fuzz/fuzz_support.h"

namespace {

bool on_screen(const Rect& r, int width, int height)
{
    return r.w >= 0 && r.h >= 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= width &&
           r.y + r.h <= height;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Config config;
    config.SetFilename(fuzz::write_input(data, size, ".cfg"));
    store_theme_defaults(config);
    config.Load();
    const Theme theme = read_theme(config);

    LayoutInput in;
    in.hmargin = theme.hmargin;
    in.vmargin = theme.vmargin;
    in.spacing = theme.spacing;
    // The sizes the fonts and the LED bitmap may have, from the first bytes.
    in.font_height = size > 0 ? data[0] : 8;
    in.led_width = size > 1 ? data[1] : 104;
    in.led_height = size > 2 ? data[2] : 56;
    in.label_width = size > 3 ? data[3] * 2 : 100;
    const ScreenLayout layout = compute_layout(in);
    for (const Rect& r : {layout.led, layout.list, layout.info, layout.spectrum}) {
        if (!on_screen(r, in.width, in.height))
            abort();
    }
    return 0;
}
