// ============================================================================
//  hWinsock.h - controls of the WinSock stand-in that tests use
// ============================================================================
#pragma once

#include "windows.h"

// The next WSAStartup calls fail with `error` (0: they succeed again).
void    hostNetFailStartup(int error);
// WSAStartup grants `version` whatever is asked (0: the version asked, up to 2.2).
void    hostNetGrantVersion(WORD version);
// Calls of the WinSock entry points since the last reset, by name ("WSAStartup", ...).
int     hostNetCallCount(const char* name);
void    hostNetResetCalls();
