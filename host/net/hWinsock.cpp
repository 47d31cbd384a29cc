// ============================================================================
//  hWinsock.cpp - the WinSock entry points: start-up and clean-up, the
//  calling thread's last error, and each call handed to the host side
// ============================================================================
#include "winsock.h"

#include "hNetPosix.h"
#include "hWinsock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Kept per thread, so a failure on one thread does not replace the error another is about to read.
// Successful calls leave it unchanged.
thread_local int t_lastError = 0;
// Guards s_startups and s_calls. The two atomics below are read without it.
std::mutex s_mutex;
int s_startups = 0;
std::atomic<int> s_failStartup{0};
std::atomic<WORD> s_grantVersion{0};
std::map<std::string, int> s_calls;

// Entry points call this before they check anything, so refused and failed calls count too.
void Count(const char* name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    ++s_calls[name];
}

// `error` must be a reference: arguments are evaluated in no fixed order, so a copy could be taken
// before the host call in the other argument has set it.
int Done(int result, const int& error)   // read after the call that set it
{
    if (result < 0)
        t_lastError = error;
    return result < 0 ? SOCKET_ERROR : result;
}

// A socket the host cannot have: WinSock's handles are the host's descriptors.
bool Bad(SOCKET s)
{
    // The host side takes an int, and a larger handle would turn negative there.
    if (s == INVALID_SOCKET || s > 0x7FFFFFFF) {
        t_lastError = WSAENOTSOCK;
        return true;
    }
    return false;
}

} // namespace

// ---- Start-up -----------------------------------------------------------------------------------
int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    Count("WSAStartup");
    // The error is the return value itself; the thread's last error is not set and no start-up is
    // counted, so no WSACleanup is owed.
    if (int error = s_failStartup.load())
        return error;
    if (!data)
        return WSAEFAULT;
    // The low byte is the major version and the high byte the minor one; major 0 is refused.
    if (LOBYTE(versionRequested) < 1)
        return WSAVERNOTSUPPORTED;
    memset(data, 0, sizeof(*data));
    // The library offers 2.2; a program that asks for less gets what it asked for.
    WORD offered = MAKEWORD(2, 2);
    // Asking for 1.1 grants 1.1 and 2.2 grants 2.2, while 2.3 or 3.0 is cut to 2.2.
    WORD granted = (LOBYTE(versionRequested) > 2 || (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2))
                       ? offered : versionRequested;
    // The tests' override comes last and wins over the version worked out above.
    if (WORD forced = s_grantVersion.load())
        granted = forced;
    data->wVersion = granted;
    data->wHighVersion = offered;
    snprintf(data->szDescription, sizeof(data->szDescription), "WinSock 2.2 over BSD sockets");
    snprintf(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    std::lock_guard<std::mutex> lock(s_mutex);
    // Start-ups nest: each successful one needs its own WSACleanup.
    ++s_startups;
    return 0;
}

// Only the cleanup that brings the count to zero stops the poller. A cleanup without a start-up
// fails, so the count never goes negative.
int WSACleanup()
{
    Count("WSACleanup");
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_startups == 0) {
            t_lastError = WSANOTINITIALISED;
            return SOCKET_ERROR;
        }
        last = --s_startups == 0;
    }
    // Runs outside s_mutex, because StopPoller waits for a thread to end. It drops the watches but
    // leaves the sockets open.
    if (last)
        hnet::StopPoller();
    return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events)
{
    Count("WSAAsyncSelect");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::AsyncSelect(int(s), window, message, events, &error), error);
}

// ---- Sockets ----------------------------------------------------------------------------------------
SOCKET socket(int family, int type, int protocol)
{
    Count("socket");
    int error = 0;
    int fd = hnet::Socket(family, type, protocol, &error);
    // Failure here is INVALID_SOCKET rather than SOCKET_ERROR, so the result does not go through
    // Done.
    if (fd < 0) {
        t_lastError = error;
        return INVALID_SOCKET;
    }
    return SOCKET(fd);
}

int bind(SOCKET s, const struct sockaddr* name, int nameLength)
{
    Count("bind");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::Bind(int(s), name, nameLength, &error), error);
}

int setsockopt(SOCKET s, int level, int option, const char* value, int valueLength)
{
    Count("setsockopt");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::SetOption(int(s), level, option, value, valueLength, &error), error);
}

int getsockname(SOCKET s, struct sockaddr* name, int* nameLength)
{
    Count("getsockname");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::GetName(int(s), name, nameLength, &error), error);
}

// An empty non-blocking socket gives WSAEWOULDBLOCK and a datagram larger than the buffer
// WSAEMSGSIZE. Either way the read notice is armed again.
int recvfrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength)
{
    Count("recvfrom");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::ReceiveFrom(int(s), buffer, length, flags, from, fromLength, &error), error);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength)
{
    Count("sendto");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::SendTo(int(s), buffer, length, flags, to, toLength, &error), error);
}

int closesocket(SOCKET s)
{
    Count("closesocket");
    if (Bad(s))
        return SOCKET_ERROR;
    int error = 0;
    return Done(hnet::Close(int(s), &error), error);
}

// Has no socket to check, and like the socket calls it does not ask whether WSAStartup has run.
int gethostname(char* name, int nameLength)
{
    Count("gethostname");
    int error = 0;
    return Done(hnet::HostName(name, nameLength, &error), error);
}

u_short htons(u_short value) { return hnet::Swap16(value); }
u_short ntohs(u_short value) { return hnet::Swap16(value); }
uint32_t htonl(uint32_t value) { return hnet::Swap32(value); }
uint32_t ntohl(uint32_t value) { return hnet::Swap32(value); }

// ---- Controls -----------------------------------------------------------------------------------------------
void hostNetFailStartup(int error) { s_failStartup = error; }
// Stays in force for every later WSAStartup until it is set back to 0.
void hostNetGrantVersion(WORD version) { s_grantVersion = version; }

int hostNetCallCount(const char* name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Uses find rather than [], so asking about a name never counted answers 0 without adding an
    // entry.
    auto it = s_calls.find(name ? name : "");
    return it == s_calls.end() ? 0 : it->second;
}

// Clears the counts only; the start-up count and the two overrides stay as they are.
void hostNetResetCalls()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_calls.clear();
}
