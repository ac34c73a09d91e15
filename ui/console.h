// The text console "/dev/console": up to 16 text windows in the 16-bit
// framebuffer, as a character grid or as word-wrapped proportional text, with
// scrolling, a cursor bar, erasing and a "[MORE]" pager. Output goes through
// the device's write; everything else through its control codes below.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/device.h"

struct BitmapFont;

constexpr int kConsoleWindows = 16;

// Control codes of the console device; arguments in the order given.
enum ConsoleControl {
    kConsoleTextWidth = 5,      // text -> width in the current font
    kConsoleClear = 6,
    kConsoleRows = 7,
    kConsoleLineCount = 8,
    kConsoleSetFont = 9,        // index 0..3
    kConsolePosition = 10,      // -> characters stored (proportional) or cell number
    kConsoleGotoXY = 12,        // x, y
    kConsoleGetFont = 13,       // index, BitmapFont** that receives the font -> 0
    kConsoleCursorX = 14,
    kConsoleCursorY = 15,
    kConsoleCharWidth = 16,     // character -> width
    kConsoleCursorBar = 17,     // cell, key
    kConsoleErase = 18,         // n
    kConsoleSetColors = 19,     // fg, bg: indices 0..15
    kConsolePosition2 = 20,
    kConsoleScroll = 21,        // n rows
    kConsoleSelect = 22,        // slot
    kConsoleCreate = 23,        // x, y, width, height, fonts (4 pointers), mode (0 grid, 1 proportional)
    kConsoleDelete = 24,        // slot
    kConsoleResize = 25,        // width, height
    kConsoleMove = 26,          // x, y, width, height
    kConsoleFlush = 27,
    kConsoleSetPager = 28,      // callback void(*)()
    kConsoleArmPager = 29,
};

// Empties the window slots and the pager and registers "/dev/console".
void console_init();
// The framebuffer that windows created afterwards live in: pitch pixels per
// row, height rows. Windows and their drawing are kept inside it.
void console_set_framebuffer(uint16_t* pixels, int pitch, int height);

// The console's operations, as registered (also callable directly).
int console_write(int handle, const void* data, int count);
int console_ioctl(int handle, int code, DeviceArgs args);
