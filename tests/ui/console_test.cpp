// The device layer's routing and descriptors, and the text console's windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/bitmap_font.h"
#include "ui/console.h"
#include "ui/device.h"

namespace {

// Handle 7 differs from the first descriptors handed out, and fake_read returns the handle it is
// given. A dev_read result of 7 thus proves that the descriptor was translated.
int fake_open(const char*, int) { return 7; }
int fake_close(int) { return 0; }
int fake_read(int handle, void*, int) { return handle; }
// The null slots are operations this device lacks; calling one must give -1 rather than jump
// through a null pointer.
const DeviceOps native_ops = {fake_open, fake_read, nullptr, fake_close, nullptr, nullptr};

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        // The device table is global, so it is cleared before each test; otherwise registrations
        // would pile up.
        dev_reset_devices();
        dev_init();
        dev_register(&native_ops, "native", 0);
        console_init();
    }
};

TEST_F(Devices, PathsGoToTheDeviceNamedByTheirPrefix) {
    struct Case {
        const char* path;
        const char* device;
        const char* rest;
    };
    // A path without a device prefix goes to the native device whole. A matching prefix is cut off
    // together with the slashes behind it, so "native//x" leaves "x".
    const Case cases[] = {
        {"theme/fixed.font", "native", "theme/fixed.font"},
        {"/dev/console", "/dev/console", ""},
        {"native//x", "native", "x"},
    };
    const char* rest = nullptr;
    // The console's operations are not visible here, so a lookup by its own path serves as the
    // reference; the check after the loop makes sure that it is not the native device.
    const DeviceOps* console = dev_find("/dev/console", &rest);
    for (const Case& c : cases) {
        const DeviceOps* ops = dev_find(c.path, &rest);
        EXPECT_EQ(ops, std::string(c.device) == "native" ? &native_ops : console) << c.path;
        EXPECT_STREQ(rest, c.rest) << c.path;
    }
    EXPECT_NE(console, &native_ops);
    dev_reset_devices();
    EXPECT_EQ(dev_find("x", &rest), nullptr);
    EXPECT_EQ(dev_open("x", 0), -1);
}

TEST_F(Devices, DescriptorsAreReusedAndCheckedForRange) {
    EXPECT_EQ(dev_open("a", 0), 0);
    EXPECT_EQ(dev_open("b", 0), 1);
    EXPECT_EQ(dev_close(1), 0);
    EXPECT_EQ(dev_open("c", 0), 1);
    EXPECT_EQ(dev_read(1, nullptr, 0), 7);
    // Descriptors 0 and 1 are open here. 2 and 31 lie inside the table but are closed, while -1,
    // 32 and 1000 lie outside it.
    for (int fd : {-1, 2, 31, 32, 1000}) {
        EXPECT_EQ(dev_read(fd, nullptr, 0), -1) << fd;
        EXPECT_EQ(dev_lseek(fd, 0, 0), -1) << fd;
        EXPECT_EQ(dev_close(fd), -1) << fd;
        EXPECT_EQ(dev_ioctl(fd, 7, nullptr), -1) << fd;
    }
    EXPECT_EQ(dev_lseek(0, 0, 0), -1);  // the device has no lseek
    // The table holds 32 descriptors; the 33rd open fails and releases its handle.
    for (int i = 2; i < kMaxDescriptors; ++i) EXPECT_EQ(dev_open("x", 0), i);
    EXPECT_EQ(dev_open("x", 0), -1);
}

// A framebuffer with a guard border around the screen area.
struct Framebuffer {
    static constexpr uint16_t kGuard = 0xBEEF;
    int pitch, height;
    std::vector<uint16_t> buffer;
    // The guard is one full row above and one below the screen. Everything between gets another
    // value, so untouched guard pixels can be told apart. The console receives a raw pointer, so
    // the vector must not be resized later.
    Framebuffer(int pitch, int height) : pitch(pitch), height(height), buffer(pitch * (height + 2), kGuard) {
        for (int i = 0; i < pitch * height; ++i) buffer[pitch + i] = 0x1111;
        console_set_framebuffer(screen(), pitch, height);
    }
    uint16_t* screen() { return buffer.data() + pitch; }
    bool GuardIntact() const {
        for (int i = 0; i < pitch; ++i) {
            // Walks the first row forwards and the last row backwards in the same loop.
            if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) return false;
        }
        return true;
    }
};

class Console : public Devices {
protected:
    // Returns the slot of the new window, or -1. The pointer to the font table travels as an
    // integer, as every argument shares one array.
    int Create(int x, int y, int w, int h, int mode) {
        const intptr_t args[] = {x, y, w, h, reinterpret_cast<intptr_t>(fonts), mode};
        return console_ioctl(0, kConsoleCreate, args);
    }
    int Control(int code, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0) {
        const intptr_t args[] = {a, b, c, d};
        return console_ioctl(0, code, args);
    }
    void Write(const std::string& text) { console_write(0, text.data(), static_cast<int>(text.size())); }
    BitmapFont* fonts[4] = {font_builtin(), nullptr, nullptr, nullptr};
    // Built with the fixture, hence before SetUp: console_init runs when the framebuffer has
    // already been set.
    Framebuffer fb{160, 80};
};

TEST_F(Console, GridWindowDropsCharactersPastTheLastColumn) {
    ASSERT_EQ(Create(0, 0, 50, 40, 0), 0);
    EXPECT_EQ(Control(kConsoleRows), 5);
    Write("ABCDEFGHIJKL");
    // 50 pixels hold ten columns of the built-in font, so K and L are dropped and do not count in
    // the position.
    EXPECT_EQ(Control(kConsolePosition), 10);
    Write("\nxy");
    EXPECT_EQ(Control(kConsoleCursorY), 1);
    EXPECT_EQ(Control(kConsoleCursorX), 2);
    EXPECT_EQ(Control(kConsoleLineCount), 1);
    // A form feed sends the cursor home but leaves the line count at 1.
    Write("\f");
    EXPECT_EQ(Control(kConsoleCursorX), 0);
    EXPECT_EQ(Control(kConsoleCursorY), 0);
    EXPECT_EQ(Control(kConsoleLineCount), 1);
    EXPECT_TRUE(fb.GuardIntact());
}

TEST_F(Console, ProportionalWindowMovesWholeWordsToTheNextLine) {
    ASSERT_EQ(Create(0, 0, 30, 40, 1), 0);
    Write("abc defg ");
    EXPECT_EQ(Control(kConsoleCursorY), 1);
    EXPECT_EQ(Control(kConsoleCursorX), 25);
    EXPECT_EQ(Control(kConsolePosition), 9);
    Control(kConsoleErase, 5);
    EXPECT_EQ(Control(kConsolePosition), 4);
    EXPECT_EQ(Control(kConsoleCursorY), 1);
    EXPECT_EQ(Control(kConsoleCursorX), 0);
}

// Global because the pager callback is a plain function without a context argument.
std::vector<int> pager_stops;
int pager_window_lines() {
    return console_ioctl(0, kConsoleLineCount, nullptr);
}
void record_pager_stop() {
    // Calls back into the console while a write is still running, so the line count must already
    // include the line just ended.
    pager_stops.push_back(pager_window_lines());
}

TEST_F(Console, PagerStopsEveryPageLessOneLine) {
    ASSERT_EQ(Create(0, 0, 100, 40, 1), 0);
    ASSERT_EQ(Control(kConsoleRows), 5);
    pager_stops.clear();
    Control(kConsoleSetPager, reinterpret_cast<intptr_t>(&record_pager_stop));
    for (int i = 0; i < 13; ++i) Write("line\n");
    // Five rows less one make a stop after every four lines, which keeps one line of the old page
    // in view. The 13th line starts a new page.
    EXPECT_EQ(pager_stops, (std::vector<int>{4, 8, 12}));
    EXPECT_TRUE(fb.GuardIntact());
}

TEST_F(Console, ScrollingPastTheCursorKeepsItOnTheTopRow) {
    for (int mode = 0; mode < 2; ++mode) {
        ASSERT_EQ(Create(0, 0, 50, 40, mode), 0) << mode;
        Write("a\nb");
        Control(kConsoleScroll, 4);
        EXPECT_EQ(Control(kConsoleCursorY), 0) << mode;
        Write("cd\nef");
        EXPECT_EQ(Control(kConsoleCursorY), 1) << mode;
        Control(kConsoleScroll, 99);
        EXPECT_EQ(Control(kConsoleCursorY), 0) << mode;
        Write("g");
        EXPECT_EQ(Control(kConsoleDelete, 0), 1);
    }
    EXPECT_TRUE(fb.GuardIntact());
}

TEST_F(Console, SlotsAndIndicesOutOfRangeAreRefused) {
    // No window exists yet, so there is no current one to write to or to ask.
    EXPECT_EQ(console_write(0, "x", 1), -1);
    EXPECT_EQ(Control(kConsoleRows), -1);
    for (int i = 0; i < kConsoleWindows; ++i) EXPECT_EQ(Create(i, 0, 20, 10, 0), i);
    EXPECT_EQ(Create(0, 0, 20, 10, 0), -1);
    EXPECT_EQ(Control(kConsoleSelect, 16), -1);
    EXPECT_EQ(Control(kConsoleSelect, -1), -1);
    EXPECT_EQ(Control(kConsoleDelete, 99), -1);
    EXPECT_EQ(Control(kConsoleSetFont, 4), -1);
    EXPECT_EQ(Control(kConsoleSetColors, 16, 0), -1);
    EXPECT_EQ(Control(kConsoleGotoXY, -1, 0), -1);
    EXPECT_EQ(Control(kConsoleCursorBar, 5000, 5000), -1);
    EXPECT_EQ(Control(kConsoleDelete, 3), 1);
    EXPECT_EQ(Control(kConsoleDelete, 3), -1);
    // Slot 3 is the only free one after the delete, and the new window must take it.
    EXPECT_EQ(Create(0, 0, 20, 10, 0), 3);
    EXPECT_EQ(Control(kConsoleSelect, 5), 1);
    for (int i = 0; i < kConsoleWindows; ++i) Control(kConsoleDelete, i);
    EXPECT_EQ(Control(kConsoleRows), -1);
}

TEST_F(Console, WindowsStayInsideTheFramebuffer) {
    // Only 40 by 20 pixels of the 160 by 80 screen remain right of and below this corner, so the
    // 400 by 400 request must be cut down.
    ASSERT_EQ(Create(120, 60, 400, 400, 0), 0);
    Write(std::string(300, 'W') + "\n" + std::string(300, '#'));
    Control(kConsoleScroll, 3);
    Control(kConsoleCursorBar, 2, 2);
    Control(kConsoleMove, 150, 75, 50, 50);
    Write("xyz");
    ASSERT_EQ(Create(150, 70, 300, 300, 1), 1);
    for (int i = 0; i < 40; ++i) Write("wrapping words fill the window and scroll ");
    Control(kConsoleResize, 500, 500);
    Control(kConsoleErase, 30);
    // A window of no size in the far corner becomes one pixel there.
    ASSERT_EQ(Create(500, 500, 0, 0, 1), 2);
    Write("corner text\n");
    // Shrinking to nothing after text was written must not draw outside the screen either.
    Control(kConsoleResize, 0, 0);
    EXPECT_TRUE(fb.GuardIntact());
}

}  // namespace
