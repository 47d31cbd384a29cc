// ============================================================================
//  winNet.h - the network layer: WinSock 1.1 on a thread of its own
//
//  Unless "-nonetwork" or safe mode is given, netStart starts WinSock, creates
//  the network thread with its hidden window (class "DDWinSock") that
//  receives WinSock's notifications, and opens one datagram socket per
//  address family (IPX, then IP; a family the host lacks is skipped). The
//  sockets are bound to the loopback address: nothing in the game sends or
//  reads packets, so no other machine has anything to deliver here. What
//  arrives is queued per socket, at most 550 packets, dropping the oldest.
// ============================================================================
#pragma once

#include "windows.h"

enum {
    NET_QUEUE_LIMIT     = 550,
    NET_PACKET_MAX      = 512,          // bytes of one packet's data
    NET_STATE_DATAGRAM  = 2,
    NET_STATE_LIMIT     = 5,            // a valid record's state is below it
    NET_FAMILY_IPX      = 0,            // the family slots, in the order they are tried
    NET_FAMILY_IP       = 1,
    NET_FAMILIES        = 2,
    NET_MSG_SELECT      = 1026,         // WSAAsyncSelect's message for the datagram sockets
    NET_ERR_ILLEGAL_HANDLE = 22,
};

struct NetAddress {
    WORD        kind;                   // 1 IP, 0 IPX
    WORD        port;                   // port or IPX socket number, host order
    DWORD       ip;                     // host order
    BYTE        ipxNetwork[4];
    BYTE        ipxNode[6];
};

struct NetPacket {
    NetPacket*  next;
    NetAddress  source;
    DWORD       time;                   // winGetTime at arrival
    DWORD       length;
    BYTE        data[NET_PACKET_MAX];
};

struct NetSocket {
    char        tag[4];                 // "SOCK"
    NetSocket*  next;                   // the socket list, sorted by socket handle
    UINT_PTR    socket;                 // the WinSock handle
    BYTE        state;                  // NET_STATE_DATAGRAM
    BYTE        closed;
    NetPacket*  first;                  // the receive queue, oldest first
    NetPacket*  last;
    DWORD       count;
    DWORD       bytes;
    DWORD       limit;                  // NET_QUEUE_LIMIT
    NetAddress  local;
};

// ---- Layer state (the list and every queue under netMutex) ---------------------------------
extern NetSocket*   netSockets;
extern NetSocket*   netFamilySockets[NET_FAMILIES];
extern HANDLE       netMutex;
extern HANDLE       netThread;
extern HWND         netWindow;
extern char         netHostName[128];
extern BYTE         netRunning;
extern int          netLastError;
extern const char*  netLastErrorText;

void        netStart();                 // start-up step 32
void        netStop();                  // within winExit
void        netPoll();                  // the pump's network upkeep; nothing for datagram sockets
BOOL        netClose(NetSocket* record);    // true when the record was closed and freed
LRESULT CALLBACK netWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void        netReset();                 // tests: ends the network thread, forgets the layer
