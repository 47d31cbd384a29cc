// ============================================================================
//  hNetPosix.h - the host side of the WinSock stand-in, in plain types (the
//  host's socket headers and WinSock's declarations never meet in one file)
//
//  Every call answers -1 and a WinSock error number in *error on failure.
// ============================================================================
#pragma once

#include "windows.h"

namespace hnet {

int     Socket(int wsFamily, int type, int protocol, int* error);
int     Bind(int fd, const void* address, int length, int* error);
int     SetOption(int fd, int wsLevel, int wsOption, const void* value, int length, int* error);
int     GetName(int fd, void* address, int* length, int* error);
int     ReceiveFrom(int fd, void* buffer, int length, int flags, void* from, int* fromLength, int* error);
int     SendTo(int fd, const void* buffer, int length, int flags, const void* to, int toLength, int* error);
int     Close(int fd, int* error);
int     HostName(char* name, int length, int* error);

// Posts `message` to `window` when the socket becomes readable (FD_READ, once
// until Rearm) and once at once for FD_WRITE; events 0 stops it.
int     AsyncSelect(int fd, HWND window, UINT message, long events, int* error);
void    Rearm(int fd);                  // the program read from the socket
void    StopPoller();                   // the last WSACleanup

uint16_t Swap16(uint16_t value);        // network and host order
uint32_t Swap32(uint32_t value);

} // namespace hnet
