// ============================================================================
//  winNet.cpp - WinSock start-up, the network thread and its hidden window,
//  the datagram sockets and their receive queues
// ============================================================================
#include "winNet.h"

#include "win.h"
#include "winFile.h"
#include "winMem.h"
#include "winsock.h"

#include <cstring>

// Receives datagrams on one socket per address family and queues them per socket. netStart brings
// up WinSock, the mutex and the network thread, waits for that thread's window, then opens the
// sockets, which need the window for their notifications. The thread's message loop serves the
// window, and netWindowProc hands read events to Receive. OpenSocket, Receive and netClose change
// the shared socket list under netMutex. netStop closes the sockets before it lets go of WinSock
// and the mutex.
NetSocket*  netSockets = nullptr;
NetSocket*  netFamilySockets[NET_FAMILIES] = {};
HANDLE      netMutex = nullptr;
HANDLE      netThread = nullptr;
HWND        netWindow = nullptr;
char        netHostName[128] = "";
BYTE        netRunning = 0;
int         netLastError = 0;
const char* netLastErrorText = "";

namespace {

// Kept apart from netThread because netStop clears the handle but not this ID, so netReset can
// still post WM_QUIT by it.
DWORD s_threadId = 0;

struct Family {
    int         family;
    int         protocol;
};
// Indexed by the same slot as netFamilySockets, so the order must stay that of NET_FAMILY_IPX (0)
// and NET_FAMILY_IP (1). Protocol 0 lets WinSock pick UDP for an AF_INET datagram socket.
const Family kFamilies[NET_FAMILIES] = {{AF_IPX, NSPROTO_IPX}, {AF_INET, 0}};

union AnyAddress {
    sockaddr        any;
    sockaddr_in     in;
    sockaddr_ipx    ipx;
    char            raw[32];
};

const char* WinsockErrorText(int error)
{
    switch (error) {
    case WSAEAFNOSUPPORT:       return "Address family not supported";
    case WSAEPROTONOSUPPORT:    return "Protocol not supported";
    case WSAESOCKTNOSUPPORT:    return "Socket type not supported";
    case WSAEMFILE:             return "Too many open sockets";
    case WSAENOBUFS:            return "No buffer space available";
    case WSAEADDRINUSE:         return "Address already in use";
    case WSAEADDRNOTAVAIL:      return "Address not available";
    case WSAENETDOWN:           return "Network is down";
    default:                    return "WinSock error";
    }
}

// Must follow the failed call directly: another WinSock call, such as closesocket, may replace the
// error code.
void NoteWinsockError()
{
    netLastError = WSAGetLastError();
    netLastErrorText = WinsockErrorText(netLastError);
}

// Does nothing while there is no mutex. The owning thread may lock again, but each Lock needs its
// own Unlock.
void Lock()
{
    if (netMutex)
        WaitForSingleObject(netMutex, INFINITE);
}

void Unlock()
{
    if (netMutex)
        ReleaseMutex(netMutex);
}

// Any family but AF_INET is read as IPX. Port and IP address are turned to host order; the IPX
// network and node are copied byte by byte.
void DecodeAddress(const AnyAddress& a, NetAddress* out)
{
    if (a.any.sa_family == AF_INET) {
        out->kind = 1;
        out->port = ntohs(a.in.sin_port);
        out->ip = ntohl(a.in.sin_addr.s_addr);
    } else {
        out->kind = 0;
        out->port = ntohs(a.ipx.sa_socket);
        memcpy(out->ipxNetwork, a.ipx.sa_netnum, 4);
        memcpy(out->ipxNode, a.ipx.sa_nodenum, 6);
    }
}

// Under the mutex.
void InsertSorted(NetSocket* record)
{
    // Walking the links instead of the records spares a special case for the head. With sockets
    // 100 and 200 listed, 150 stops at the link inside 100, takes 200 as its next and is stored in
    // that link.
    NetSocket** link = &netSockets;
    while (*link && (*link)->socket < record->socket)
        link = &(*link)->next;
    record->next = *link;
    *link = record;
}

bool Unlink(NetSocket* record)
{
    for (NetSocket** link = &netSockets; *link; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            return true;
        }
    return false;
}

void OpenSocket(int slot)
{
    NetSocket* record = static_cast<NetSocket*>(winAllocBlock(sizeof(NetSocket)));
    if (!record)
        return;
    SOCKET s = socket(kFamilies[slot].family, SOCK_DGRAM, kFamilies[slot].protocol);
    if (s == INVALID_SOCKET) {
        // A family the system lacks (IPX mostly) is skipped without a word.
        NoteWinsockError();
        winFreeBlock(record);
        return;
    }
    record->socket = s;
    // WSAAsyncSelect also makes the socket non-blocking, so recvfrom in Receive cannot stall while
    // it holds the mutex.
    WSAAsyncSelect(s, netWindow, NET_MSG_SELECT, FD_READ | FD_WRITE);
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on));
    memcpy(record->tag, "SOCK", 4);
    record->state = NET_STATE_DATAGRAM;
    record->limit = NET_QUEUE_LIMIT;

    // The zeroed address asks for port 0, so the system chooses a free one; getsockname below
    // reads it back for record->local.
    AnyAddress address = {};
    int length;
    if (kFamilies[slot].family == AF_INET) {
        // The loopback address only: the game exchanges no packets with anyone.
        address.in.sin_family = AF_INET;
        address.in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(address.in);
    } else {
        address.ipx.sa_family = AF_IPX;
        length = sizeof(address.ipx);
    }
    if (bind(s, &address.any, length) != 0) {
        NoteWinsockError();
        closesocket(s);
        winFreeBlock(record);
        return;
    }
    AnyAddress local = {};
    int localLength = sizeof(local);
    if (getsockname(s, &local.any, &localLength) == 0)
        DecodeAddress(local, &record->local);

    netFamilySockets[slot] = record;
    Lock();
    InsertSorted(record);
    Unlock();
}

DWORD WINAPI NetThreadMain(LPVOID parameter)
{
    // Created on this thread because Windows delivers a window's messages to the thread that made
    // it.
    netWindow = CreateWindowExA(0, "DDWinSock", "WinSock Window", 0, 0, 0, 0, 0, nullptr, nullptr, winInstance,
                                nullptr);
    // Signalled even when the window failed, or netStart would wait forever. netWindow is set
    // first, so netStart can test it right after the wait.
    SetEvent(static_cast<HANDLE>(parameter));
    if (!netWindow)
        return 0;
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&msg, netWindow, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// A datagram arrived on `s`: queue it (under the mutex).
void Receive(SOCKET s)
{
    Lock();
    NetSocket* record = netSockets;
    while (record && record->socket != s)
        record = record->next;
    if (record) {
        NetPacket* packet = static_cast<NetPacket*>(winAllocBlock(sizeof(NetPacket)));
        if (packet) {
            AnyAddress from = {};
            int fromLength = sizeof(from);
            int n = recvfrom(s, reinterpret_cast<char*>(packet->data), NET_PACKET_MAX, 0, &from.any, &fromLength);
            // An error and an empty datagram both end here, and neither is queued.
            if (n <= 0) {
                winFreeBlock(packet);
            } else {
                packet->length = DWORD(n);
                if (record->last)
                    record->last->next = packet;
                else
                    record->first = packet;
                record->last = packet;
                ++record->count;
                record->bytes += packet->length;
                // With a limit of 550, the 551st packet is linked in first, then the oldest goes
                // and the count is 550 again. The new packet sits at the tail, so last stays valid
                // and the packet can still be filled in below.
                if (record->count > record->limit) {
                    NetPacket* oldest = record->first;
                    record->first = oldest->next;
                    --record->count;
                    record->bytes -= oldest->length;
                    winFreeBlock(oldest);
                }
                packet->time = winGetTime();
                DecodeAddress(from, &packet->source);
            }
        }
    }
    Unlock();
}

} // namespace

void netStart()
{
    if (!netEnabled)
        return;
    WSADATA data;
    // 257 is 0x0101, WinSock 1.1, with the major version in the low byte and the minor one in the
    // high byte.
    if (WSAStartup(257, &data) != 0) {
        winLog("NET: WinSock not found or could not initialize, no network support");
        return;
    }
    if (data.wVersion != 257) {
        winLog("NET: Unsupported WinSock version %u.%u, no network support", unsigned(LOBYTE(data.wVersion)),
               unsigned(HIBYTE(data.wVersion)));
        WSACleanup();
        return;
    }
    netHostName[0] = 0;
    gethostname(netHostName, 127);
    netHostName[127] = 0;
    winLog("NET: WinSock v%u.%u \"%s\", Status: %s, Host: %s", unsigned(LOBYTE(data.wHighVersion)),
           unsigned(HIBYTE(data.wHighVersion)), data.szDescription, data.szSystemStatus, netHostName);

    netMutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    netThread = CreateThread(nullptr, 0, NetThreadMain, ready, 0, &s_threadId);
    if (netThread) {
        SetThreadPriority(netThread, THREAD_PRIORITY_TIME_CRITICAL);
        WaitForSingleObject(ready, INFINITE);
    }
    CloseHandle(ready);
    if (!netThread || !netWindow) {
        // Without the window no notification could arrive: no sockets then.
        winLog("NET: WinSock window could not be created, no network support");
        if (netThread)
            CloseHandle(netThread);
        netThread = nullptr;
        CloseHandle(netMutex);
        netMutex = nullptr;
        WSACleanup();
        return;
    }
    for (int slot = 0; slot < NET_FAMILIES; ++slot)
        OpenSocket(slot);
    // Set even when no socket could be opened, since WinSock, the mutex and the thread handle
    // still have to be released by netStop.
    netRunning = 1;
}

void netStop()
{
    if (!netRunning)
        return;
    winLog("NET: Closing network system");
    for (NetSocket*& slot : netFamilySockets) {
        if (slot)
            netClose(slot);
        slot = nullptr;
    }
    // Each success removes the head, so the loop advances; a refused head would stay in place,
    // hence the break.
    while (netSockets)
        if (!netClose(netSockets))
            break;
    WSACleanup();
    // Closed only after the sockets, because netClose refuses every record once netMutex is null.
    CloseHandle(netMutex);
    netMutex = nullptr;
    CloseHandle(netThread);
    netThread = nullptr;
    netRunning = 0;
}

void netPoll() {}

BOOL netClose(NetSocket* record)
{
    // The list is asked first, so that a stale or made-up pointer is never read.
    bool listed = false;
    if (record && netMutex) {
        Lock();
        for (NetSocket* r = netSockets; r; r = r->next)
            listed = listed || r == record;
        if (listed && record->state < NET_STATE_LIMIT && memcmp(record->tag, "SOCK", 4) == 0) {
            closesocket(record->socket);
            Unlink(record);
            for (NetPacket* p = record->first; p;) {
                NetPacket* next = p->next;
                winFreeBlock(p);
                p = next;
            }
            memset(record, 0, sizeof(*record));
            winFreeBlock(record);
            Unlock();
            return TRUE;
        }
        Unlock();
    }
    netLastError = NET_ERR_ILLEGAL_HANDLE;
    netLastErrorText = "Illegal NET_HANDLE";
    winLog("NET: %s failed: %s", "netClose", netLastErrorText);
    return FALSE;
}

LRESULT CALLBACK netWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_USER is 1024, so 1025 to 1029 are kept from the default handling. Of these only a read
    // event does any work; FD_WRITE is just swallowed.
    if (message < WM_USER + 1 || message > WM_USER + 5)
        return DefWindowProcA(window, message, wParam, lParam);
    // Stream connections (1025) and host look-ups (1027 to 1029) never come
    // from this layer's sockets.
    if (message == NET_MSG_SELECT && WSAGETSELECTEVENT(lParam) == FD_READ)
        Receive(SOCKET(wParam));
    return 0;
}

void netReset()
{
    // The thread is told to quit before netStop runs, because netStop clears netThread and would
    // leave no handle to wait on. The wait gives up after 5 seconds.
    if (s_threadId) {
        PostThreadMessageA(s_threadId, WM_QUIT, 0, 0);
        if (netThread)
            WaitForSingleObject(netThread, 5000);
    }
    if (netRunning)
        netStop();
    if (netThread)
        CloseHandle(netThread);
    if (netWindow)
        DestroyWindow(netWindow);
    netThread = nullptr;
    netWindow = nullptr;
    s_threadId = 0;
    netLastError = 0;
    netLastErrorText = "";
}
