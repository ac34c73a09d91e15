// The base of the on-screen panes: a rectangle with dirty flags, a sunken
// bevel, a background fill and a text operation that measures, cuts and
// right-aligns. Panes draw into the screen's current surface and never
// outside it. Main thread only.
#pragma once

#include "ui/screen.h"

struct BitmapFont;
struct SDL_Surface;

enum PaneDirty { kDirtyContent = 1, kDirtyFrame = 2 };

class Pane {
public:
    // screen NULL: the_screen. Takes its proportional font and a settings copy.
    Pane(int x, int y, int w, int h, Screen* screen = nullptr);
    virtual ~Pane() = default;

    // Draws text on text row row at column col (in the font's nominal width;
    // negative: right-aligned, -1 ends one nominal width before the right
    // edge), cut to fit; returns its width. row < 0 only measures the whole text.
    virtual int DrawText(const char* text, int col, int row);
    // Frame and content if dirty, then updates that screen rectangle.
    virtual void Redraw();
    virtual void SetPosition(int x, int y);
    virtual void SetSize(int w, int h);
    // Optional bevel, then fills the pane with its BGCOL.
    virtual void DrawFrame(bool bevel);
    // Draws the content; non-zero asks Redraw to update the screen.
    virtual int Render();
    virtual int GetWidth();
    virtual int GetHeight();

    BitmapFont* font;
    SDL_Surface** surface;
    ScreenSettings settings;
    int dirty;
    int x, y, w, h;

protected:
    // One text row's height and the top of text row row.
    int RowHeight() const;
    // Sets the glyph target to the whole surface, rotation 0.
    void TargetSurface();
};
