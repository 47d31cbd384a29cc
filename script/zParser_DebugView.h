// ============================================================================
//  zParser_DebugView.h - the single-step debugger's view
//
//  While a script is single-stepped, its pseudo code is shown in a view of its
//  own at the right of the screen. Until the screen views exist this is a
//  text-only stand-in with the handful of view operations the debugger uses;
//  it keeps what it shows so that tests and a console can read it.
// ============================================================================
#pragma once

#include "zString.h"

#include <vector>

class zCScriptDebugView {
public:
    // Screen colours of the debugger (the views' own values replace them).
    enum { zCOLOR_FILL = 0, zCOLOR_HIGHLIGHT = 1 };

    void            ClearTextWindow();                          // no lines, no highlight
    void            Fill(int color);                            // whole view; drops the highlight
    void            FillRect(int x1, int y1, int x2, int y2, int color); // highlight when it covers line 0
    void            PrintWindow(const zTEXT& text);             // appends; line feeds start new lines
    void            RaiseToTop() {}

    int             GetFontHeight() const { return fontHeight; }    // virtual units
    void            SetFontHeight(int height) { fontHeight = height > 0 ? height : 1; }

    void            Open() { open = true; }                     // linked into the screen
    void            Close() { open = false; }
    bool            IsOpen() const { return open; }

    const std::vector<zTEXT>& GetLines() const { return lines; }
    bool            IsFirstLineHighlighted() const { return highlight; }

private:
    std::vector<zTEXT> lines;
    zTEXT           partial;                                    // text after the last line feed
    int             fontHeight = 256;
    bool            open = false;
    bool            highlight = false;
};
