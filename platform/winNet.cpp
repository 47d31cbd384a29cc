// ============================================================================
//  winNet.cpp - the network layer's entry points while no WinSock stand-in is
//  bound: the layer never runs
// ============================================================================
#include "winNet.h"

void netStart() {}
void netStop() {}
void netPoll() {}

LRESULT CALLBACK netWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
