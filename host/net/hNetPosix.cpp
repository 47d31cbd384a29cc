// ============================================================================
//  hNetPosix.cpp - WinSock calls on BSD sockets, and the poller thread that
//  turns readable sockets into WSAAsyncSelect's window messages
// ============================================================================
#include "hNetPosix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace hnet {
namespace {

// WinSock's numbers for what the framework asks of the host.
constexpr int kWsAfInet = 2, kWsAfIpx = 6;
constexpr int kWsSolSocket = 0xffff, kWsSoBroadcast = 0x0020;
constexpr long kFdRead = 0x01, kFdWrite = 0x02;

// Translates errno values to WinSock numbers; a code without a case of its own falls to 10022.
// EAGAIN, which an empty non-blocking socket gives, becomes 10035.
int WsError(int e)
{
    switch (e) {
    case EINTR:             return 10004;
    case EACCES:
    case EPERM:             return 10013;
    case EFAULT:            return 10014;
    case EMFILE:
    case ENFILE:            return 10024;
    case EAGAIN:            return 10035;
    case EBADF:
    case ENOTSOCK:          return 10038;
    case EMSGSIZE:          return 10040;
    case EPROTOTYPE:        return 10041;
    case ENOPROTOOPT:       return 10042;
    case EPROTONOSUPPORT:   return 10043;
    case ESOCKTNOSUPPORT:   return 10044;
    case EOPNOTSUPP:        return 10045;
    case EPFNOSUPPORT:      return 10046;
    case EAFNOSUPPORT:      return 10047;
    case EADDRINUSE:        return 10048;
    case EADDRNOTAVAIL:     return 10049;
    case ENETDOWN:          return 10050;
    case ENOBUFS:
    case ENOMEM:            return 10055;
    case ENOTCONN:          return 10057;
    default:                return 10022;   // WSAEINVAL
    }
}

// Returns -1 so that a caller can set the error and leave in one statement; a null `error` is
// allowed.
int Fail(int* error, int wsError)
{
    if (error)
        *error = wsError;
    return -1;
}

// One entry per descriptor. PollLoop clears `armed` when it posts a notice, and Rearm or a new
// AsyncSelect sets it again.
struct Watch {
    HWND        window;
    UINT        message;
    long        events;
    bool        armed;                  // the next readable state is reported
};

// `mutex` guards `watches`, `stop` and the starting of `thread`. PollLoop sleeps on wake[0]; Wake
// writes to wake[1].
struct Poller {
    std::mutex  mutex;
    std::map<int, Watch> watches;
    std::thread thread;
    int         wake[2] = {-1, -1};
    bool        stop = false;
};

// Never deleted: the poller thread may still use it while the process exits, and destroying a
// joinable std::thread would call std::terminate.
Poller& P()
{
    static auto* poller = new Poller;
    return *poller;
}

// Makes poll return so that PollLoop rebuilds its list. If the pipe is full the byte is dropped
// without harm, since the bytes already in it wake the loop anyway.
void Wake()
{
    char byte = 1;
    if (P().wake[1] >= 0) {
        ssize_t ignored = write(P().wake[1], &byte, 1);
        (void)ignored;
    }
}

// Each turn copies the armed sockets under the lock, then polls without it, so AsyncSelect, Rearm
// and Close are not held up while the thread sleeps.
void PollLoop()
{
    Poller& p = P();
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back(pollfd{p.wake[0], POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            if (p.stop)
                return;
            // Poll reports a state, not a change: a socket with unread data left in the list would
            // make it return at once, over and over, until the program reads.
            for (const auto& [fd, w] : p.watches)
                if ((w.events & kFdRead) && w.armed)
                    fds.push_back(pollfd{fd, POLLIN, 0});
        }
        if (poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            return;
        // Empties the pipe, so several wakes cost one turn. The read end is non-blocking, so the
        // loop ends when nothing is left.
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(p.wake[0], drain, sizeof(drain)) > 0) {
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            // Errors and hang-ups count as readable too, so the program's next read can collect
            // them.
            if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            HWND window = nullptr;
            UINT message = 0;
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                auto it = p.watches.find(fds[i].fd);
                // The lock was free during poll, so Close or AsyncSelect may have removed this
                // watch since the list was made.
                if (it == p.watches.end() || !it->second.armed)
                    continue;
                // Disarmed before the post. The other way round, the window's thread could read
                // and call Rearm while `armed` was still true, and clearing it afterwards would
                // silence the socket.
                it->second.armed = false;
                window = it->second.window;
                message = it->second.message;
            }
            PostMessageA(window, message, WPARAM(fds[i].fd), LPARAM(MAKELONG(kFdRead, 0)));
        }
    }
}

// Called with the mutex held. After StopPoller has joined the thread it is no longer joinable, so
// the next AsyncSelect starts a new one on the same pipe.
void EnsurePoller()
{
    Poller& p = P();
    if (p.thread.joinable())
        return;
    if (p.wake[0] < 0 && pipe2(p.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    p.stop = false;
    p.thread = std::thread(PollLoop);
}

} // namespace

int Socket(int wsFamily, int type, int protocol, int* error)
{
    int family;
    if (wsFamily == kWsAfInet)
        family = AF_INET;
    else if (wsFamily == kWsAfIpx)
        family = AF_IPX, protocol = 0;  // gone from the host's kernel: refused below
    else
        return Fail(error, 10047);
    // Only stream (1) and datagram (2) sockets are accepted; other types are refused before the
    // host is asked.
    int hostType = type == 1 ? SOCK_STREAM : type == 2 ? SOCK_DGRAM : -1;
    if (hostType < 0)
        return Fail(error, 10044);
    int fd = ::socket(family, hostType | SOCK_CLOEXEC, protocol);
    return fd < 0 ? Fail(error, WsError(errno)) : fd;
}

int Bind(int fd, const void* address, int length, int* error)
{
    if (::bind(fd, static_cast<const sockaddr*>(address), socklen_t(length)) != 0)
        return Fail(error, WsError(errno));
    return 0;
}

int SetOption(int fd, int wsLevel, int wsOption, const void* value, int length, int* error)
{
    if (wsLevel != kWsSolSocket || wsOption != kWsSoBroadcast)
        return Fail(error, 10042);
    int on = 0;
    // The caller may pass a full int or something shorter, of which only the first byte is read. A
    // null or empty value turns broadcasting off.
    if (value && length >= 1)
        on = length >= int(sizeof(int)) ? *static_cast<const int*>(value) : *static_cast<const char*>(value);
    on = on != 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
        return Fail(error, WsError(errno));
    return 0;
}

// `length` holds the buffer's size on entry and the address's size on return; it stays as it was
// on failure.
int GetName(int fd, void* address, int* length, int* error)
{
    if (!length)
        return Fail(error, 10014);
    socklen_t n = socklen_t(*length);
    if (::getsockname(fd, static_cast<sockaddr*>(address), &n) != 0)
        return Fail(error, WsError(errno));
    *length = int(n);
    return 0;
}

int ReceiveFrom(int fd, void* buffer, int length, int flags, void* from, int* fromLength, int* error)
{
    socklen_t n = fromLength ? socklen_t(*fromLength) : 0;
    // WinSock cuts a datagram longer than the buffer and says so.
    ssize_t got = ::recvfrom(fd, buffer, size_t(length), flags | MSG_TRUNC, static_cast<sockaddr*>(from),
                             from ? &n : nullptr);
    // Rearm may write to the pipe and change errno, so the result of recvfrom is saved first.
    int saved = errno;
    // Rearms after a failed read as well, so a read that finds nothing does not end the notices.
    Rearm(fd);
    if (got < 0)
        return Fail(error, WsError(saved));
    if (fromLength)
        *fromLength = int(n);
    // MSG_TRUNC makes recvfrom return the datagram's full size: 300 bytes sent into a buffer of
    // 256 give 300, hence 10040. The buffer and the sender's address are filled by then, and the
    // rest of the datagram is gone.
    if (got > length)
        return Fail(error, 10040);
    return int(got);
}

int SendTo(int fd, const void* buffer, int length, int flags, const void* to, int toLength, int* error)
{
    // With MSG_NOSIGNAL a broken connection comes back as an error instead of raising SIGPIPE,
    // which would end the process by default.
    ssize_t sent = ::sendto(fd, buffer, size_t(length), flags | MSG_NOSIGNAL, static_cast<const sockaddr*>(to),
                            socklen_t(toLength));
    return sent < 0 ? Fail(error, WsError(errno)) : int(sent);
}

int Close(int fd, int* error)
{
    {
        // The watch goes before the descriptor does: the kernel may give the same number to the
        // next socket, which would then inherit this window and message.
        std::lock_guard<std::mutex> lock(P().mutex);
        P().watches.erase(fd);
    }
    Wake();
    if (::close(fd) != 0)
        return Fail(error, WsError(errno));
    return 0;
}

int HostName(char* name, int length, int* error)
{
    if (!name || length <= 0)
        return Fail(error, 10014);
    if (::gethostname(name, size_t(length)) != 0)
        return Fail(error, 10014);
    // A name cut to fit the buffer need not be terminated by gethostname.
    name[length - 1] = 0;
    return 0;
}

// Replaces any earlier watch of the socket and arms it. The socket becomes non-blocking and stays
// so even when `events` is 0.
int AsyncSelect(int fd, HWND window, UINT message, long events, int* error)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return Fail(error, 10038);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        if (events == 0)
            P().watches.erase(fd);
        else
            P().watches[fd] = Watch{window, message, events, true};
        EnsurePoller();
    }
    Wake();
    // Posted once per call from the caller's thread; the poller itself watches for reading only.
    if (events & kFdWrite)
        PostMessageA(window, message, WPARAM(fd), LPARAM(MAKELONG(kFdWrite, 0)));
    return 0;
}

void Rearm(int fd)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        auto it = P().watches.find(fd);
        if (it != P().watches.end() && !it->second.armed) {
            it->second.armed = true;
            changed = true;
        }
    }
    // The poller may be asleep on a list without this socket, so it must be woken to add it. An
    // unwatched or still armed socket needs no wake.
    if (changed)
        Wake();
}

void StopPoller()
{
    Poller& p = P();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (!p.thread.joinable())
            return;
        p.stop = true;
        p.watches.clear();
    }
    Wake();
    // Joined after the lock is released, because PollLoop takes the lock to see `stop`; holding it
    // here would deadlock.
    p.thread.join();
}

// Swapping is its own inverse, so one function serves both directions. On a little-endian host
// 0x1234 becomes 0x3412.
uint16_t Swap16(uint16_t value) { return ntohs(value); }
uint32_t Swap32(uint32_t value) { return ntohl(value); }

} // namespace hnet
