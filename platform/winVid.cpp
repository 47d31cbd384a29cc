// ============================================================================
//  winVid.cpp - the video layer's entry points while no display code exists:
//  no mode is ever set, so every request has nothing to act on
// ============================================================================
#include "winVid.h"

VidSettings vidSettings = {0, 0, 0, 0, 0, 0, 0, 0, 2, nullptr, nullptr, nullptr};
VidModeInfo vidCurrentMode = {0, 0, 0, 0, 0, 0, 0, 0, VID_KIND_NONE, 0, 0, 0, {0, 0, 0, 0, 0, 0}};

void vidInitModes() {}
void vidShutdown() {}
void vidCloseDisplay(BOOL) {}
void vidSuspend(BOOL) {}
void vidResume() {}
void vidHandleSwitchRequest() {}
BOOL vidIsLost() { return FALSE; }
void vidWaitAfterScreenSaver() {}

void vidPaintWindow(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}
