// ============================================================================
//  winsock.h - WinSock 1.1 over BSD sockets: what the framework's network
//  thread uses, under the names it uses
//
//  Sockets are the host's descriptors. WSAAsyncSelect makes a socket
//  non-blocking and has a poller thread post the window message when the
//  socket becomes readable; as WinSock does, the next FD_READ for a socket
//  is posted only after the program has read from it. IPX does not exist on
//  this host: such a socket fails with WSAEAFNOSUPPORT.
//
//  The declarations take WinSock's types, so a source that includes this
//  file must not include the host's own socket headers too.
// ============================================================================
#pragma once

#include "windows.h"

typedef UINT_PTR        SOCKET;
typedef unsigned short  u_short;
// WinSock's 32-bit u_long is spelt uint32_t here: the host's u_long is 64-bit.

#define INVALID_SOCKET  ((SOCKET)(~0))
#define SOCKET_ERROR    (-1)

// ---- Families, types, options ------------------------------------------------------
#define AF_UNSPEC       0
#define AF_INET         2
#define AF_IPX          6
#define SOCK_STREAM     1
#define SOCK_DGRAM      2
#define NSPROTO_IPX     1000

#define SOL_SOCKET      0xffff
#define SO_BROADCAST    0x0020

#define INADDR_ANY      ((uint32_t)0x00000000)
#define INADDR_LOOPBACK ((uint32_t)0x7f000001)

struct in_addr {
    uint32_t    s_addr;                 // network order
};

struct sockaddr {
    u_short     sa_family;
    char        sa_data[14];
};

struct sockaddr_in {
    short       sin_family;
    u_short     sin_port;               // network order
    struct in_addr sin_addr;
    char        sin_zero[8];
};

struct sockaddr_ipx {
    short       sa_family;
    char        sa_netnum[4];
    char        sa_nodenum[6];
    unsigned short sa_socket;           // network order
};

// ---- Start-up ------------------------------------------------------------------------------
#define WSADESCRIPTION_LEN  256
#define WSASYS_STATUS_LEN   128

typedef struct WSAData {
    WORD        wVersion;               // the version the program will use
    WORD        wHighVersion;           // the highest the library offers
    char        szDescription[WSADESCRIPTION_LEN + 1];
    char        szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char*       lpVendorInfo;
} WSADATA, *LPWSADATA;

int         WSAStartup(WORD versionRequested, LPWSADATA data);     // 0 or an error number
int         WSACleanup();
int         WSAGetLastError();          // the calling thread's last error
void        WSASetLastError(int error);

// ---- Asynchronous notification --------------------------------------------------------------
#define FD_READ         0x01
#define FD_WRITE        0x02
#define FD_OOB          0x04
#define FD_ACCEPT       0x08
#define FD_CONNECT      0x10
#define FD_CLOSE        0x20

#define WSAGETSELECTEVENT(l)        LOWORD(l)
#define WSAGETSELECTERROR(l)        HIWORD(l)
#define WSAMAKESELECTREPLY(e, err)  MAKELONG(e, err)

// The message's wParam is the socket, its lParam WSAMAKESELECTREPLY(event, error).
// FD_WRITE is posted once at once; events 0 stops the messages.
int         WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events);

// ---- Sockets ---------------------------------------------------------------------------------------
SOCKET      socket(int family, int type, int protocol);
int         bind(SOCKET s, const struct sockaddr* name, int nameLength);
int         setsockopt(SOCKET s, int level, int option, const char* value, int valueLength);
int         getsockname(SOCKET s, struct sockaddr* name, int* nameLength);
int         recvfrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength);
int         sendto(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength);
int         closesocket(SOCKET s);
int         gethostname(char* name, int nameLength);

u_short     htons(u_short value);
u_short     ntohs(u_short value);
uint32_t    htonl(uint32_t value);
uint32_t    ntohl(uint32_t value);

// ---- Errors -------------------------------------------------------------------------------------------
#define WSAEINTR                10004
#define WSAEBADF                10009
#define WSAEACCES               10013
#define WSAEFAULT               10014
#define WSAEINVAL               10022
#define WSAEMFILE               10024
#define WSAEWOULDBLOCK          10035
#define WSAENOTSOCK             10038
#define WSAEMSGSIZE             10040
#define WSAEPROTOTYPE           10041
#define WSAENOPROTOOPT          10042
#define WSAEPROTONOSUPPORT      10043
#define WSAESOCKTNOSUPPORT      10044
#define WSAEOPNOTSUPP           10045
#define WSAEPFNOSUPPORT         10046
#define WSAEAFNOSUPPORT         10047
#define WSAEADDRINUSE           10048
#define WSAEADDRNOTAVAIL        10049
#define WSAENETDOWN             10050
#define WSAENOBUFS              10055
#define WSAENOTCONN             10057
#define WSASYSNOTREADY          10091
#define WSAVERNOTSUPPORTED      10092
#define WSANOTINITIALISED       10093
