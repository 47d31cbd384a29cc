// ============================================================================
//  winCaption.h - the caption painter of the framework's windows
//
//  Both forms of a window's caption (inactive and active: a colour ramp from
//  black to the caption colour, the title with a soft shadow, the caption
//  buttons and the icon) are rendered once into a 32-bit DIB section when
//  the window's width or the system colours change, and copied into the
//  caption area when it must be drawn. Below 24 bits per pixel the images are
//  dithered to 16 levels per colour; on 8-bit screens the system draws.
// ============================================================================
#pragma once

#include "windows.h"

struct WinCaption {
    HICON       icon;                   // null: no icon
    DWORD       style;                  // 1 close, 2 maximise/restore, 4 minimise button
    HDC         dc;
    HBITMAP     bitmap;
    LONG        rowLength;              // caption width rounded up to 4 pixels
    LONG        lastWidth;              // kept by the window's code to notice width changes
    BYTE        takenOver;              // the images exist; 0 leaves the caption to the system
    BYTE        thickFrame;
    LONG        patternRowLength;
    const DWORD* pattern;               // optional 32 rows multiplied into the caption
    DWORD*      pixels;
    // Geometry of the last layout, used when drawing.
    LONG        captionHeight;
    LONG        captionWidth;
    LONG        inset;
};

enum { WIN_CAPTION_CLOSE = 1, WIN_CAPTION_MAXIMIZE = 2, WIN_CAPTION_MINIMIZE = 4 };

extern const BYTE winDitherMatrix[8][8];

void        winCaptionLayout(HWND window, WinCaption* caption);
void        winCaptionDraw(HWND window, WinCaption* caption, BOOL active, HRGN region);
void        winCaptionFree(WinCaption* caption);        // the bitmap and DC, taken over cleared
// A caption text colour as drawn: black becomes white, a dark one is lightened.
COLORREF    winCaptionTextColour(COLORREF colour);
