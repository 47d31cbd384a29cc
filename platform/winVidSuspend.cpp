// ============================================================================
//  winVidSuspend.cpp - stepping out of the display and back: suspension for
//  dialogs and minimising, the full-screen switch request, the wait after a
//  screen saver and restoring lost surfaces
// ============================================================================
#include "winVid.h"

#include "winInput.h"
#include "winSnd.h"
#include "winWindow.h"

// Takes the program off the display and brings it back. vidSuspend leaves the full-screen mode,
// minimises the window and stops the sound; with wait set it also blocks until the window is
// restored and then undoes those steps, while without it the caller ends the pause with vidResume.
// In between, winInputSuspended stays set. The SUSPENDING and RESTORING bits of vidDisplayFlags
// keep the window procedure from drawing its frame or asking for a new mode meanwhile, and
// vidOutputWasRunning carries the sound state from stop to restart.
BYTE    vidOutputWasRunning = 0;

namespace {

bool InDirectDrawFullScreen()
{
    return vidCurrentMode.displayKind == VID_KIND_FULLSCREEN && vidDirectDraw2 && vidFlipChain[0] &&
           vidFlipChain[0]->storageKind == VID_STORAGE_DDRAW;
}

DWORD CooperativeLevel()
{
    return vidSettings.blockRebootKeys ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN
                                       : DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT;
}

// Null slots and surfaces outside DirectDraw are passed over, so callers need not check an entry
// of the flip chain first.
void RestoreIfLost(VidSurface* s)
{
    if (s && s->storageKind == VID_STORAGE_DDRAW && s->ddSurface && s->ddSurface->IsLost() != DD_OK)
        vidCheckResult(s->ddSurface->Restore());
}

void RestoreLostSurfaces()
{
    RestoreIfLost(vidFlipChain[0]);
    // The palette goes back before the rest, as the primary carries it.
    VidSurface* primary = vidFlipChain[0];
    if (primary && primary->bitsPerPixel == 8 && vidDDPalette)
        vidCheckResult(vidDDPalette->SetEntries(0, 0, 256, vidPalette));
    for (VidSurface* s = vidSurfaceList; s; s = s->next)
        if (s != primary)
            RestoreIfLost(s);
    RestoreIfLost(vidFlipChain[1]);
    RestoreIfLost(vidFlipChain[2]);
}

// Remembers whether output was running, so that sound which was already off stays off afterwards.
void StopOutput()
{
    vidOutputWasRunning = sndOutputRunning;
    if (vidOutputWasRunning)
        sndStopOutput();
}

void Resume(bool fullScreen)
{
    if (vidOutputWasRunning)
        sndStartOutput();
    winInputSuspended = 0;
    vidDisplayFlags &= ~VID_FLAG_RESTORING;
    (void)fullScreen;
}

} // namespace

void vidSuspend(BOOL wait)
{
    vidDisplayFlags |= VID_FLAG_SUSPENDING;
    winInputSuspended = 1;
    bool fullScreen = InDirectDrawFullScreen();
    if (fullScreen) {
        ShowWindow(winMainWindow, SW_HIDE);
        SetWindowLongA(winMainWindow, GWL_EXSTYLE, WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
        // Exclusive control ends before the window is minimised. FlipToGDISurface then brings the
        // surface GDI draws on to the front, so that the desktop and dialogs can be seen.
        vidCheckResult(vidDirectDraw2->SetCooperativeLevel(winMainWindow, DDSCL_NORMAL));
        vidDirectDraw2->FlipToGDISurface();
    }
    ShowWindow(winMainWindow, SW_SHOWMINIMIZED);
    vidDisplayFlags &= ~VID_FLAG_SUSPENDING;
    StopOutput();
    if (!wait)
        return;

    // The mask drops the low four bits of wParam, which Windows uses for itself in WM_SYSCOMMAND:
    // 0xF122 still counts as SC_RESTORE, 0xF120.
    winWaitMessage(WM_SYSCOMMAND, SC_RESTORE, 0xFFF0, 0, 0, TRUE);
    vidDisplayFlags |= VID_FLAG_RESTORING;
    if (fullScreen) {
        SetWindowLongA(winMainWindow, GWL_EXSTYLE, WS_EX_TOPMOST);
        ShowWindow(winMainWindow, SW_RESTORE);
    } else if (IsIconic(winMainWindow)) {
        // The restore request was taken out of the queue by the wait, so the
        // window is brought back here.
        ShowWindow(winMainWindow, SW_RESTORE);
    }
    vidRestoreSurfaces(TRUE);
    Resume(fullScreen);
}

void vidResume()
{
    vidDisplayFlags |= VID_FLAG_RESTORING;
    bool fullScreen = InDirectDrawFullScreen();
    if (fullScreen) {
        SetWindowLongA(winMainWindow, GWL_EXSTYLE, WS_EX_TOPMOST);
        ShowWindow(winMainWindow, SW_RESTORE);
        // The mode is set before the surfaces are restored, because DirectDraw refuses to restore
        // a surface in a display mode other than the one it was made in.
        vidCheckResult(vidDirectDraw2->SetCooperativeLevel(winMainWindow, CooperativeLevel()));
        vidCheckResult(vidDirectDraw2->SetDisplayMode(DWORD(vidCurrentMode.width), DWORD(vidCurrentMode.height),
                                                      vidCurrentMode.bitsPerPixel, 0, 0));
        RestoreLostSurfaces();
    }
    Resume(fullScreen);
}

// The game's own handler comes first. Otherwise explicitBuffers 1 or a full-screen-only game leads
// to a minimised wait, other nonzero values ignore the request, and 0 swaps window and full
// screen.
void vidHandleSwitchRequest()
{
    if (vidSettings.minimizeHandler) {
        vidSettings.minimizeHandler(0);
        return;
    }
    if (vidRequestedMode.explicitBuffers == 1 || vidSettings.fullScreenOnly) {
        vidSuspend(TRUE);
        return;
    }
    if (vidRequestedMode.explicitBuffers != 0)
        return;
    if (vidCurrentMode.displayKind != VID_KIND_WINDOW && vidCurrentMode.displayKind != VID_KIND_FULLSCREEN)
        return;                             // no display yet: nothing to switch from
    VidModeInfo opposite = vidRequestedMode;
    opposite.displayKind = vidCurrentMode.displayKind == VID_KIND_WINDOW ? VID_KIND_ANY_FULLSCREEN : VID_KIND_ANY_WINDOW;
    if (vidSettings.setModeHandler)
        vidSettings.setModeHandler(opposite);
    else
        vidSetMode(opposite);
}

// Holds input and sound until a WM_PAINT arrives, the sign that the window is to be drawn again.
// Display flags and surfaces stay as they are.
void vidWaitAfterScreenSaver()
{
    winInputSuspended = 1;
    StopOutput();
    winWaitMessage(WM_PAINT, 0, 0, 0, 0, FALSE);
    if (vidOutputWasRunning)
        sndStartOutput();
    winInputSuspended = 0;
}

// Asks the primary surface alone, and answers FALSE when there is no DirectDraw primary.
BOOL vidIsLost()
{
    return vidDirectDraw2 && vidFlipChain[0] && vidFlipChain[0]->storageKind == VID_STORAGE_DDRAW &&
           vidFlipChain[0]->ddSurface && vidFlipChain[0]->ddSurface->IsLost() != DD_OK;
}

void vidRestoreSurfaces(BOOL reset)
{
    if (!InDirectDrawFullScreen())
        return;
    if (reset) {
        vidCheckResult(vidDirectDraw2->SetCooperativeLevel(winMainWindow, CooperativeLevel()));
        vidCheckResult(vidDirectDraw2->SetDisplayMode(DWORD(vidCurrentMode.width), DWORD(vidCurrentMode.height),
                                                      vidCurrentMode.bitsPerPixel, 0, 0));
    }
    RestoreLostSurfaces();
}
