// ============================================================================
//  hCommonControls.h - what tests do to the stand-in's common controls that a
//  person would do with the mouse
// ============================================================================
#pragma once

#include "windows.h"

// Moves a trackbar's thumb to `position` (clamped to its range) and sends the
// parent the scroll notification (WM_VSCROLL for a vertical trackbar).
void    hostMoveTrackbar(HWND trackbar, int position);
