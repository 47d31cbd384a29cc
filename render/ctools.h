// ============================================================================
//  ctools.h - debugging aids of the camera AI: a text window on the right of
//  the screen and wireframe outlines of projected polygons
//
//  The window is a 2D view (5200, 0) - (8191, 8191) with its own pixel
//  buffer. The views live above the renderer, so the window is made and
//  written through the handful of view calls below, which the views install
//  (zdebugViews); without them no window is made and nothing is printed.
//  DebugPrint writes only while the camera AI's debug display is on (the
//  switch the camera AI hands over with zdebugPrintSwitch).
// ============================================================================
#pragma once

#include "zString.h"

class zCPolygon;

// The view calls the debug window makes of its view.
class zCDebugView {
public:
    virtual             ~zCDebugView() = default;
    virtual void        InsertIntoScreen() = 0;                 // the screen's root view: InsertChild(this)
    virtual void        SetFlags(int flags) = 0;
    virtual void        SetBackgroundColor(int pixel) = 0;
    virtual void        SetTransparentColor(int pixel) = 0;
    virtual void        ClearTextWindow() = 0;
    virtual void        PrintWindow(const zTEXT& text) = 0;     // appended with word wrap and scrolling
};

struct zTDebugViewHooks {
    zCDebugView*        (*create)(int x1, int y1, int x2, int y2, int mode) = nullptr;  // an unlinked view
    int                 (*screenBlack)() = nullptr;             // the screen's black pixel value
};
extern zTDebugViewHooks zdebugViews;
extern const int*       zdebugPrintSwitch;                      // the camera AI's debug-display switch

void        ResetDebugWindow();                                 // makes the window once, then clears it
void        ClearDebugWindow();                                 // nothing before the window is made
void        DebugPrint(const zTEXT& text);                      // text + "\n" while the switch is on
void        DebugPrint(const char* text);
void        DestroyDebugWindow();                               // tests and shut-down: back to "not made"

// The polygon's clipped, projected outline in a 5-6-5 colour, straight
// through Glide: up to 255 corners; a corner off the screen draws nothing
// (with a warning). Leaves draw mode 0 and the W buffer.
void        DrawPolyWire(zCPolygon* poly, int color565);
