#include "ui/screen.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ui/bitmap_font.h"
#include "ui/bmp_check.h"
#include "ui/console.h"
#include "ui/device.h"
#include "ui/display.h"
#include "ui/draw.h"

Screen the_screen;
ScreenColors screen_colors;
int bevel_thickness = 1;
int line_gap = 1;
bool video_ready = false;

namespace {

SDL_Surface* background_image = nullptr;

// These adapters give the POSIX calls the signatures the device table expects. The second argument
// is ignored: files are opened for reading only.
int native_open(const char* path, int) {
    return open(path, O_RDONLY);
}
int native_read(int handle, void* buffer, int count) {
    return static_cast<int>(read(handle, buffer, count));
}
int native_close(int handle) {
    return close(handle);
}
int native_lseek(int handle, int offset, int whence) {
    return static_cast<int>(lseek(handle, offset, whence));
}

const DeviceOps native_ops = {native_open, native_read, nullptr, native_close, native_lseek, nullptr};

// An empty path and a failed load both end with the built-in font.
BitmapFont* load_font_or_builtin(const std::string& path) {
    BitmapFont* font = path.empty() ? nullptr : font_load(path.c_str());
    return font ? font : font_builtin();
}

// The background picture, or NULL (the plain theme colour) when the file is
// missing or its headers or pixels are not what SDL can draw safely.
SDL_Surface* load_background(const std::string& path) {
    std::string why;
    if (!bmp_file_valid(path.c_str(), &why)) {
        fprintf(stderr, "Screen::Init - Bad background %s (%s), using none\n", path.c_str(), why.c_str());
        return nullptr;
    }
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (image && (!image->pixels || image->w <= 0 || image->h <= 0 || image->format->BytesPerPixel < 1 ||
                  image->pitch < image->w * image->format->BytesPerPixel)) {
        fprintf(stderr, "Screen::Init - Bad background %s, using none\n", path.c_str());
        SDL_FreeSurface(image);
        image = nullptr;
    }
    return image;
}

}  // namespace

void Screen::ApplySettings(const ScreenSettings& from) {
    settings = from;
    const int* c = settings.colors;
    // The values follow the field order of ScreenColors, which differs from ThemeColor: there
    // kMarkCol and kDirCol come before kTextCol.
    screen_colors = {c[kCol1],        c[kBgCol],       c[kTextCol],     c[kMarkCol],
                     c[kDirCol],      c[kM3uTextCol],  c[kFlagTextCol], c[kMarkTextCol],
                     c[kInfoTextCol], c[kSong0Col],    c[kSong1Col]};
    bevel_thickness = settings.width <= 320 ? 1 : 2;
}

void Screen::Init(const ScreenSettings& from) {
    ApplySettings(from);
    SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE);
    // A second Init (tests) replaces the picture of the first.
    if (background_image) SDL_FreeSurface(background_image);
    background_image = settings.background_path.empty() ? nullptr : load_background(settings.background_path);
    surface = nullptr;
    Setup();
    SDL_JoystickOpen(0);
    dev_init();
    dev_reset_devices();
    dev_register(&native_ops, "native", 0);
    // A second Init (tests) replaces the fonts of the first.
    font_free(fixed_font);
    if (prop_font != fixed_font) font_free(prop_font);
    fixed_font = load_font_or_builtin(settings.fixed_font_path);
    prop_font = load_font_or_builtin(settings.prop_font_path);
    console_init();
    console = dev_open("/dev/console", 0);
}

void Screen::Setup() {
    video_ready = true;
    surface = display_open(settings.width, settings.height);
    if (!surface) {
        fprintf(stderr, "Screen::Setup - Cannot set video mode!\n");
        exit(-1);
    }
    SDL_ShowCursor(0);
    uint16_t* pixels = static_cast<uint16_t*>(surface->pixels);
    const int stride = surface_stride(surface);
    console_set_framebuffer(pixels, stride, surface->h);
    font_set_target(pixels, stride, surface->h, 0, surface->w);
    fill_rect(surface, 0, 0, surface->w, surface->h, rgb565(settings.colors[kCol1]));
    blit_background(surface, background_image);
}

int Screen::SaveScreenshot(const char* path) {
    return SDL_SaveBMP_RW(surface, SDL_RWFromFile(path, "wb"), 1);
}

void blit_background(SDL_Surface* surface, SDL_Surface* image) {
    if (!image || !surface) return;
    SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 255, 0, 255));
    // SDL uses only the position of the target rectangle; the size comes from the image and is
    // clipped to the surface.
    SDL_Rect where = {0, 0, 0, 0};
    SDL_BlitSurface(image, nullptr, surface, &where);
}
