#include "ui/console.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/bitmap_font.h"

namespace {

// The grid uses text as rows * cols cells; proportional mode uses the first count entries of text,
// with their places in positions. cx is a column in the grid but a pixel in proportional mode; cy
// is a row in both.
struct ConsoleWindow {
    BitmapFont* fonts[4];
    uint16_t* origin;
    uint16_t width, height, pitch, font_index;
    std::vector<uint8_t> text;
    // Row in the high 16 bits, pixel x in the low 16: row 3 at x 40 is 0x00030028.
    std::vector<uint32_t> positions;
    uint16_t count, cols, rows, cell_width, cell_height;
    int16_t mode;  // 0 character grid, 1 proportional text
    int flags;
    int cx, cy;
    int fg, bg;
    int cursor_cell, cursor_key;
    // A word is held here until a space, line end or flush, because write_pending needs its whole
    // width to decide whether to wrap it.
    char pending[256];
    int pending_length, pending_width;
    int line_count;
    int more_at;
    int fb_x, fb_y;  // where origin lies in the framebuffer
};

constexpr int kGrid = 0;
constexpr int kProportional = 1;

// The font code takes colours as 0xRRGGBB and fill_window as RGB565, so the two tables must change
// together: entry 8 is 0xC0C0C0 here and 0xC618 there.
const int kPaletteRgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                             0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const uint16_t kPalette565[16] = {0x0000, 0x8000, 0x0400, 0x8400, 0x0010, 0x8010, 0x0410, 0x8410,
                                  0xC618, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xF81F, 0x07FF, 0xFFFF};

std::unique_ptr<ConsoleWindow> windows[kConsoleWindows];
// Borrowed from windows, not owned; delete_window clears it before freeing the window it points
// to.
ConsoleWindow* current = nullptr;
void (*pager)() = nullptr;
uint16_t* fb_pixels = nullptr;
int fb_pitch = 0;
int fb_height = 0;

// An index outside 0..3 or an empty slot falls back to fonts[0], which create_window fills with
// the built-in font when the caller gives none.
BitmapFont* font_of(const ConsoleWindow& w, int index) {
    BitmapFont* f = (index >= 0 && index < 4) ? w.fonts[index] : nullptr;
    return f ? f : w.fonts[0];
}

BitmapFont* text_font(const ConsoleWindow& w) {
    return font_of(w, w.font_index);
}

int char_width(const ConsoleWindow& w, int c) {
    return font_char_width(text_font(w), c, 0, -1);
}

// Fills a rectangle of the window, cut to the window.
void fill_window(ConsoleWindow& w, int x, int y, int width, int height, int colour_index) {
    // The far edges are taken before x and y move, so cutting the left side does not shift the
    // right: x -5 with width 20 fills columns 0 to 14.
    int x1 = x + width, y1 = y + height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x1 > w.width) x1 = w.width;
    if (y1 > w.height) y1 = w.height;
    const uint16_t colour = kPalette565[colour_index & 15];
    for (int j = y; j < y1; ++j) {
        uint16_t* row = w.origin + j * w.pitch;
        for (int i = x; i < x1; ++i) row[i] = colour;
    }
}

void target_window(const ConsoleWindow& w) {
    font_set_target(w.origin, w.pitch, w.height, 0, w.width);
}

void set_palette(const ConsoleWindow& w) {
    font_set_colors(kPaletteRgb[w.fg & 15], kPaletteRgb[w.bg & 15]);
}

// Needs the size, mode and fonts to be set. A width of 100 with a widest glyph of 30 gives 3
// columns, and a grid cell is then 33 pixels wide, so the columns share the spare pixels.
void update_metrics(ConsoleWindow& w) {
    int widest = 1, tallest = 1;
    for (BitmapFont* f : w.fonts) {
        if (!f) continue;
        int width = f->char_width;
        // A glyph's width is the gap between neighbouring offsets, so the last offset only closes
        // the final glyph.
        for (int g = 0; g + 1 < f->offset_count; ++g) {
            const int glyph = f->offsets[g + 1] - f->offsets[g];
            if (glyph > width) width = glyph;
        }
        if (width > widest) widest = width;
        if (f->char_height > tallest) tallest = f->char_height;
    }
    w.cols = static_cast<uint16_t>(w.width / widest > 0 ? w.width / widest : 1);
    w.rows = static_cast<uint16_t>(w.height / tallest > 0 ? w.height / tallest : 1);
    w.cell_height = w.fonts[0]->char_height;
    w.cell_width = static_cast<uint16_t>(w.mode == kProportional ? 1 : w.width / w.cols);
    // count is 16 bits wide, so a proportional window stores at most 65535 characters.
    size_t cells = static_cast<size_t>(w.rows) * w.cols * 12;
    if (w.mode == kProportional && cells > 65535) cells = 65535;
    // The store grows but does not shrink, so a smaller window keeps its characters for the replay
    // in move_window.
    if (w.text.size() < cells) {
        w.text.resize(cells, ' ');
        w.positions.resize(cells, 0);
    }
}

void clear_window(ConsoleWindow& w) {
    fill_window(w, 0, 0, w.width, w.height, w.bg);
    if (w.mode == kGrid) {
        memset(w.text.data(), ' ', static_cast<size_t>(w.rows) * w.cols);
    } else {
        w.count = 0;
    }
    w.cx = w.cy = 0;
}

// Top-left pixel of a cell, or false when the cell holds nothing.
bool cell_origin(const ConsoleWindow& w, int cell, int& px, int& py) {
    if (w.mode == kProportional) {
        if (cell < 0 || cell >= w.count) return false;
        px = w.positions[cell] & 0xFFFF;
        py = static_cast<int>(w.positions[cell] >> 16) * w.cell_height;
    } else {
        if (cell < 0 || cell >= w.rows * w.cols) return false;
        px = (cell % w.cols) * w.cell_width;
        py = (cell / w.cols) * w.cell_height;
    }
    return true;
}

// Inverts a bar two pixels wide, so a second call with the same cell and key restores the pixels,
// provided nothing was drawn there in between. When key differs from cell no pixel changes, but
// both are recorded and hide_cursor then changes nothing either.
void draw_cursor(ConsoleWindow& w, int cell, int key) {
    int px, py;
    if (key == cell && cell_origin(w, cell, px, py)) {
        for (int j = py; j < py + w.cell_height && j < w.height; ++j) {
            for (int i = px; i < px + 2 && i < w.width; ++i) {
                uint16_t& p = w.origin[j * w.pitch + i];
                p = static_cast<uint16_t>(~p);
            }
        }
    }
    w.cursor_cell = cell;
    w.cursor_key = key;
}

void hide_cursor(ConsoleWindow& w) {
    if (w.cursor_cell >= 0) draw_cursor(w, w.cursor_cell, w.cursor_key);
    w.cursor_cell = -1;
}

void scroll(ConsoleWindow& w, int n) {
    hide_cursor(w);
    if (n <= 0) return;
    if (n > w.rows) n = w.rows;
    const int shift = n * w.cell_height;
    for (int j = 0; j + shift < w.height; ++j) {
        memmove(w.origin + j * w.pitch, w.origin + (j + shift) * w.pitch, w.width * sizeof(uint16_t));
    }
    fill_window(w, 0, w.height - shift, w.width, shift, w.bg);
    if (w.mode == kGrid) {
        const size_t kept = static_cast<size_t>(w.rows - n) * w.cols;
        memmove(w.text.data(), w.text.data() + static_cast<size_t>(n) * w.cols, kept);
        memset(w.text.data() + kept, ' ', static_cast<size_t>(n) * w.cols);
    } else {
        int first = 0;
        while (first < w.count && static_cast<int>(w.positions[first] >> 16) < n) ++first;
        const int kept = w.count - first;
        memmove(w.text.data(), w.text.data() + first, kept);
        memmove(w.positions.data(), w.positions.data() + first, kept * sizeof(uint32_t));
        for (int i = 0; i < kept; ++i) w.positions[i] -= static_cast<uint32_t>(n) << 16;
        w.count = static_cast<uint16_t>(kept);
    }
    // Scrolling past the cursor row leaves the cursor on the top row.
    w.cy = std::max(w.cy - n, 0);
}

void new_line(ConsoleWindow& w) {
    w.cx = 0;
    ++w.cy;
    ++w.line_count;
}

// Stops when line_count equals more_at exactly. It is called from write_pending alone, so grid
// windows are not paged.
void pager_check(ConsoleWindow& w) {
    if (!pager || w.line_count != w.more_at) return;
    w.more_at = w.line_count - 1 + w.rows;
    while (w.cy >= w.rows) scroll(w, 1);
    BitmapFont* font0 = w.fonts[0];
    target_window(w);
    font_draw_text(font0, "[MORE]", 0, (w.rows - 1) * w.cell_height);
    // Runs in the middle of a write; the rest of the output waits until the callback returns.
    pager();
    fill_window(w, 0, w.cy * w.cell_height, font_draw_text(font0, "[MORE]", 0, -1), font0->char_height, w.bg);
}

// Nothing wraps here: past the last column, characters are dropped until a line end resets cx.
// '\n' and '\r' both start a line, so the pair moves down two. Other codes below 32, including the
// 0 from flush, print nothing.
void put_grid(ConsoleWindow& w, int c) {
    if (c == '\n' || c == '\r') new_line(w);
    if (w.cx >= w.cols) return;
    while (w.cy >= w.rows) scroll(w, 1);
    if (c < 32) return;
    w.text[static_cast<size_t>(w.cy) * w.cols + w.cx] = static_cast<uint8_t>(c);
    target_window(w);
    font_draw_char(text_font(w), c, w.cell_width * w.cx, w.cell_height * w.cy);
    ++w.cx;
}

// Moves the whole word to a new line if it does not fit, counting the space that ends it: at cx 70
// in a window 100 wide, a word of 35 wraps. Its characters are then placed one by one.
void write_pending(ConsoleWindow& w) {
    if (w.cx + w.pending_width > w.width) new_line(w);
    pager_check(w);
    for (int i = 0; i < w.pending_length; ++i) {
        const int c = static_cast<uint8_t>(w.pending[i]);
        // Storing comes before the scroll below, which lowers the stored rows along with the
        // pixels. Once the store is full, characters are still drawn but not recorded, so erase
        // and a resize cannot reach them.
        if (w.count < w.text.size()) {
            w.text[w.count] = static_cast<uint8_t>(c);
            w.positions[w.count] = (static_cast<uint32_t>(w.cy) << 16) + static_cast<uint32_t>(w.cx);
            ++w.count;
        }
        int width = 0;
        if (c == '\n' || c == '\r') {
            new_line(w);
        } else if (c != '\t') {
            width = char_width(w, c);
        }
        // Breaks a word that is wider than the window itself, which the wrap at the top cannot
        // make fit.
        if (w.cx + width > w.width) new_line(w);
        while (w.cy >= w.rows) scroll(w, 1);
        if (width > 0) {
            target_window(w);
            font_draw_char(text_font(w), c, w.cx, w.cy * w.cell_height);
            w.cx += width;
        }
    }
    w.pending_length = 0;
    w.pending_width = 0;
    // Checked again because a line end in the word just written may have reached the threshold.
    pager_check(w);
}

void put_proportional(ConsoleWindow& w, int c) {
    if (c != 0) {
        // A word as long as the buffer is written out as it stands.
        if (w.pending_length == static_cast<int>(sizeof w.pending)) write_pending(w);
        w.pending[w.pending_length++] = static_cast<char>(c);
        w.pending_width += char_width(w, c);
        if (c != ' ' && c != '\r' && c != '\n') return;
    }
    write_pending(w);
}

// Dereferences current, so callers must have made sure that a window is selected.
void console_putc(int c) {
    ConsoleWindow& w = *current;
    // A flush with nothing held leaves the cursor bar in place. Otherwise the bar is removed
    // first, since drawing over inverted pixels would spoil the later undo.
    if (w.pending_length > 0 || c != 0) {
        hide_cursor(w);
        if (c == 12) {
            clear_window(w);
            return;
        }
    }
    target_window(w);
    if (w.mode == kGrid) {
        put_grid(w, c);
    } else {
        put_proportional(w, c);
    }
}

void flush() {
    console_putc(0);
}

void erase(ConsoleWindow& w, int n) {
    if (n <= 0) return;
    // In proportional mode the bar is found through positions, so it must go before count shrinks
    // and its cell stops being valid.
    hide_cursor(w);
    const int old_cy = w.cy;
    if (w.mode == kProportional) {
        if (w.count == 0) return;
        // Output resumes where the first erased character stood: with 10 stored and n 3, that is
        // entry 7.
        const int first = w.count > n ? w.count - n : 0;
        w.count = static_cast<uint16_t>(first);
        w.cx = w.positions[first] & 0xFFFF;
        w.cy = static_cast<int>(w.positions[first] >> 16);
    } else {
        // Counts back across row ends: with 80 columns, row 2, column 3 and n 5, cell 158 is row
        // 1, column 78.
        int cell = w.cy * w.cols + w.cx - n;
        if (cell < 0) cell = 0;
        w.cx = cell % w.cols;
        w.cy = cell / w.cols;
    }
    const int left = w.mode == kGrid ? w.cx * w.cell_width : w.cx;
    fill_window(w, left, w.cy * w.cell_height, w.width - left, w.cell_height, w.bg);
    for (int row = w.cy + 1; row <= old_cy; ++row) {
        fill_window(w, 0, row * w.cell_height, w.width, w.cell_height, w.bg);
    }
}

// Keeps a window inside the framebuffer, at least one pixel in size.
void fit_to_framebuffer(int& x, int& y, int& width, int& height) {
    // The position is settled first because the room for the size depends on it: with a pitch of
    // 640, x 600 leaves a width of at most 40.
    x = x < 0 ? 0 : (x >= fb_pitch ? fb_pitch - 1 : x);
    y = y < 0 ? 0 : (y >= fb_height ? fb_height - 1 : y);
    width = width < 1 ? 1 : (width > fb_pitch - x ? fb_pitch - x : width);
    height = height < 1 ? 1 : (height > fb_height - y ? fb_height - y : height);
}

// A negative x or y keeps the position, a negative width or height that dimension. A grid ignores
// the new size; proportional text is laid out again by replaying it. The replay goes through
// console_putc, so w must be the current window.
void move_window(ConsoleWindow& w, int x, int y, int width, int height) {
    set_palette(w);
    if (x >= 0 && y >= 0) {
        int keep_w = w.width, keep_h = w.height;
        fit_to_framebuffer(x, y, keep_w, keep_h);
        w.fb_x = x;
        w.fb_y = y;
        w.origin = fb_pixels + y * fb_pitch + x;
        w.width = static_cast<uint16_t>(keep_w);
        w.height = static_cast<uint16_t>(keep_h);
    }
    w.cx = w.cy = 0;
    w.pitch = static_cast<uint16_t>(fb_pitch);
    if (w.mode == kGrid) return;
    target_window(w);
    int new_w = width >= 0 ? width : w.width, new_h = height >= 0 ? height : w.height;
    int fx = w.fb_x, fy = w.fb_y;
    fit_to_framebuffer(fx, fy, new_w, new_h);
    w.width = static_cast<uint16_t>(new_w);
    w.height = static_cast<uint16_t>(new_h);
    update_metrics(w);
    fill_window(w, 0, 0, w.width, w.height, w.bg);
    // Copied because console_putc refills text from the start during the replay. Form feeds and
    // zeros are not stored, so the replay cannot clear the window halfway.
    const std::vector<uint8_t> stored(w.text.begin(), w.text.begin() + w.count);
    const int line_count = w.line_count, more_at = w.more_at;
    w.count = 0;
    // Moves the pager's stop 1000 lines away so that a shorter replay does not trigger it. Both
    // counters are put back afterwards, as replayed text is not new output.
    w.more_at = w.line_count + 1000;
    for (uint8_t c : stored) console_putc(c);
    flush();
    w.line_count = line_count;
    w.more_at = more_at;
}

// Takes the first free slot and makes the new window current. Returns -1 when the slots are full,
// no framebuffer is set or the font array is null.
int create_window(DeviceArgs args) {
    int slot = 0;
    while (slot < kConsoleWindows && windows[slot]) ++slot;
    BitmapFont* const* fonts = reinterpret_cast<BitmapFont* const*>(args[4]);
    if (slot == kConsoleWindows || !fb_pixels || fb_pitch < 1 || fb_height < 1 || !fonts) return -1;
    int x = static_cast<int>(args[0]), y = static_cast<int>(args[1]);
    int width = static_cast<int>(args[2]), height = static_cast<int>(args[3]);
    fit_to_framebuffer(x, y, width, height);
    auto w = std::make_unique<ConsoleWindow>();
    for (int i = 0; i < 4; ++i) w->fonts[i] = fonts[i];
    if (!w->fonts[0]) w->fonts[0] = font_builtin();
    w->mode = static_cast<int16_t>(args[5] ? kProportional : kGrid);
    w->flags = 3;
    w->fb_x = x;
    w->fb_y = y;
    w->origin = fb_pixels + y * fb_pitch + x;
    w->width = static_cast<uint16_t>(width);
    w->height = static_cast<uint16_t>(height);
    w->pitch = static_cast<uint16_t>(fb_pitch);
    w->cursor_cell = -1;
    w->cursor_key = -1;
    w->font_index = 0;
    w->count = 0;
    w->cx = w->cy = 0;
    update_metrics(*w);
    w->more_at = w->rows - 1;
    w->line_count = 0;
    w->fg = 15;
    w->bg = 0;
    w->pending_length = w->pending_width = 0;
    // Taken before the move below empties w; the window itself stays at the same address.
    current = w.get();
    windows[slot] = std::move(w);
    clear_window(*current);
    return slot;
}

// Deleting the current window leaves none selected; writes and control codes other than create
// then return -1 until a new window is made.
int delete_window(int slot) {
    if (slot < 0 || slot >= kConsoleWindows || !windows[slot]) return -1;
    ConsoleWindow* w = windows[slot].get();
    clear_window(*w);
    if (current == w) current = nullptr;
    windows[slot].reset();
    return 1;
}

int console_open(const char*, int) {
    return 0;
}
int console_read(int, void*, int) {
    return 0;
}
int console_lseek(int, int, int) {
    return -1;
}

const DeviceOps console_ops = {console_open, console_read, console_write, nullptr, console_lseek, console_ioctl};

}  // namespace

void console_init() {
    for (auto& w : windows) w.reset();
    current = nullptr;
    pager = nullptr;
    dev_register(&console_ops, "/dev/console", 0);
}

void console_set_framebuffer(uint16_t* pixels, int pitch, int height) {
    fb_pixels = pixels;
    fb_pitch = pitch;
    fb_height = height;
}

// In a proportional window, a last word with no space or line end after it stays held until more
// output or a flush, though it counts in the result.
int console_write(int, const void* data, int count) {
    if (!current) return -1;
    set_palette(*current);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < count; ++i) console_putc(bytes[i]);
    return count;
}

int console_ioctl(int, int code, DeviceArgs args) {
    // Handled before the check for a current window, because this is how the first one comes to
    // exist.
    if (code == kConsoleCreate) return create_window(args);
    if (!current) return -1;
    ConsoleWindow& w = *current;
    // For numbers only: an int can be too narrow for a pointer, so codes that pass one read args
    // directly.
    auto arg = [&](int i) { return static_cast<int>(args[i]); };
    switch (code) {
        case kConsoleTextWidth:
            return font_draw_text(text_font(w), reinterpret_cast<const char*>(args[0]), 0, -1);
        case kConsoleClear:
            flush();
            clear_window(w);
            return 1;
        case kConsoleRows:
            return w.rows;
        case kConsoleLineCount:
            return w.line_count;
        case kConsoleSetFont:
            if (arg(0) < 0 || arg(0) > 3) return -1;
            w.font_index = static_cast<uint16_t>(arg(0));
            return 0;
        case kConsolePosition:
        case kConsolePosition2:
            flush();
            // The grid's cell number is counted along the rows: column 5 of row 2 with 80 columns
            // is 165.
            return w.mode == kProportional ? w.count : w.cx + w.cols * w.cy;
        case kConsoleGotoXY:
            if (arg(0) < 0 || arg(1) < 0 || arg(1) >= w.rows) return -1;
            flush();
            w.cx = arg(0);
            w.cy = arg(1);
            return 1;
        case kConsoleGetFont:
            // The font pointer goes to the second argument, a BitmapFont**.
            if (arg(0) < 0 || arg(0) > 3) return -1;
            *reinterpret_cast<BitmapFont**>(args[1]) = w.fonts[arg(0)];
            return 0;
        case kConsoleCursorX:
            return w.cx;
        case kConsoleCursorY:
            return w.cy;
        case kConsoleCharWidth:
            return char_width(w, arg(0) & 255);
        case kConsoleCursorBar: {
            flush();
            hide_cursor(w);
            if (arg(0) < 0) return 1;
            int px, py;
            // The old bar is already gone at this point, so a cell without a position leaves the
            // window with no bar.
            if (!cell_origin(w, arg(0), px, py)) return -1;
            draw_cursor(w, arg(0), arg(1));
            return 1;
        }
        case kConsoleErase:
            flush();
            erase(w, arg(0));
            return 1;
        case kConsoleSetColors:
            if (arg(0) < 0 || arg(0) > 15 || arg(1) < 0 || arg(1) > 15) return -1;
            // The held word is written out before the colours change; the next console_write
            // passes the new ones to the font code.
            flush();
            w.fg = arg(0);
            w.bg = arg(1);
            return 1;
        case kConsoleScroll:
            flush();
            scroll(w, arg(0));
            return 1;
        case kConsoleSelect:
            if (arg(0) < 0 || arg(0) >= kConsoleWindows || !windows[arg(0)]) return -1;
            if (windows[arg(0)].get() != current) {
                // flush works on current, so the old window's held word must be written before the
                // switch.
                flush();
                current = windows[arg(0)].get();
            }
            return 1;
        case kConsoleDelete:
            return delete_window(arg(0));
        case kConsoleResize:
            flush();
            move_window(w, -1, -1, arg(0), arg(1));
            return 1;
        case kConsoleMove:
            flush();
            move_window(w, arg(0), arg(1), arg(2), arg(3));
            return 1;
        case kConsoleFlush:
            flush();
            return 1;
        case kConsoleSetPager:
            pager = reinterpret_cast<void (*)()>(args[0]);
            return -1;
        case kConsoleArmPager:
            w.more_at = w.line_count + w.rows - 1;
            return -1;
        default:
            return -1;
    }
}
