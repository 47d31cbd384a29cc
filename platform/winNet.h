// ============================================================================
//  winNet.h - the network thread as the rest of the framework sees it
//  (WinSock start-up and the receive queues come with the network code)
// ============================================================================
#pragma once

#include "windows.h"

void        netStart();                 // start-up step 32
void        netStop();                  // within winExit
void        netPoll();                  // the pump's network upkeep
LRESULT CALLBACK netWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
