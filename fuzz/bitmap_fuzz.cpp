// The theme's bitmaps: the bytes as the background image of a screen set up
// as at start-up, and as the LED panel bitmap drawn onto that screen.
#include <SDL.h>

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "ui/led_control.h"
#include "ui/screen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input(data, size, ".bmp");
    ScreenSettings settings;
    settings.background_path = path;
    the_screen.Init(settings);

    for (const int x : {0, 280, -16}) {
        LedControl leds(path.c_str(), x, 200, &the_screen);
        leds.Set(kLedTime, 754);
        leds.Set(kLedVolume, 35);
        leds.Render();
    }
    return 0;
}
