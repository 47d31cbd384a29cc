// ============================================================================
//  hWinsock_test.cpp - WinSock over BSD sockets: start-up, datagrams on the
//  loopback address, the read notification WSAAsyncSelect posts, and the
//  family this host lacks
// ============================================================================
#include "hWinsock.h"
#include "hWin32.h"
#include "winsock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds one start-up open around each test. A test that starts up again must clean up itself, so
// that TearDown's call is the last one and stops the poller.
class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostUseHeadless();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }

    // Binds to port 0, so the system picks a free port and tests cannot collide on a fixed one;
    // getsockname then tells which. EXPECT is used because ASSERT cannot leave a function that
    // returns a value.
    static SOCKET LoopbackSocket(sockaddr_in* bound)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        int length = sizeof(*bound);
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(bound), &length), 0);
        return s;
    }

    // The next message for `window` within two seconds, or WM_NULL.
    static MSG NextMessage(HWND window)
    {
        MSG msg = {};
        // The poller posts from its own thread, so a message may arrive a little later: up to 2000
        // tries, about 1 ms apart.
        for (int i = 0; i < 2000; ++i) {
            if (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
                return msg;
            Sleep(1);
        }
        return MSG{};
    }
};

TEST_F(WinsockTest, StartUpGrantsVersionOneOneAndOffersTwoTwo)
{
    WSADATA data;
    // 257 is 0x0101, version 1.1. This start-up comes on top of the fixture's, so the cleanup
    // below leaves one open.
    ASSERT_EQ(WSAStartup(257, &data), 0);
    EXPECT_EQ(data.wVersion, 257);
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    EXPECT_STRNE(data.szDescription, "");
    EXPECT_EQ(WSACleanup(), 0);

    hostNetFailStartup(WSASYSNOTREADY);
    EXPECT_EQ(WSAStartup(257, &data), WSASYSNOTREADY);
    // The controls are global to the process; left set, they would break the SetUp of later tests.
    hostNetFailStartup(0);
    hostNetGrantVersion(MAKEWORD(1, 0));
    ASSERT_EQ(WSAStartup(257, &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 0));
    hostNetGrantVersion(0);
    // Pairs with the second successful start-up; the refused one in between was not counted.
    WSACleanup();
}

TEST_F(WinsockTest, DatagramsTravelOverTheLoopbackAddress)
{
    sockaddr_in to;
    SOCKET receiver = LoopbackSocket(&to);
    EXPECT_EQ(ntohl(to.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_NE(ntohs(to.sin_port), 0);
    sockaddr_in from;
    SOCKET sender = LoopbackSocket(&from);
    EXPECT_EQ(sendto(sender, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 5);
    char buffer[16] = {};
    sockaddr_in source = {};
    int length = sizeof(source);
    // The socket still blocks, as WSAAsyncSelect was not called on it, so this waits for the
    // datagram if need be.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length), 5);
    // The buffer was zeroed and five bytes were sent without a terminator, so the string ends at
    // the sixth.
    EXPECT_STREQ(buffer, "hello");
    // Both ports are in network order and compare without conversion.
    EXPECT_EQ(source.sin_port, from.sin_port);
    EXPECT_EQ(closesocket(receiver), 0);
    EXPECT_EQ(closesocket(sender), 0);
    // The descriptor is already closed, so the host answers EBADF, which is reported as
    // WSAENOTSOCK.
    EXPECT_EQ(closesocket(sender), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, ReadabilityIsPostedOnceUntilTheSocketIsRead)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WinsockTestWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "WinsockTestWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    sockaddr_in to, from;
    SOCKET receiver = LoopbackSocket(&to);
    SOCKET sender = LoopbackSocket(&from);
    // FD_WRITE is posted inside this call, before anything is sent, so it is the first message in
    // the queue.
    ASSERT_EQ(WSAAsyncSelect(receiver, window, 1026, FD_READ | FD_WRITE), 0);
    MSG msg = NextMessage(window);
    EXPECT_EQ(msg.message, 1026u);
    EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_WRITE);

    char buffer[8];
    // Returns at once because WSAAsyncSelect made the socket non-blocking. The watch is still
    // armed, so this read changes nothing.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, nullptr, nullptr), SOCKET_ERROR);   // nothing yet
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Two datagrams wait but only one notice may come: the first notice disarms the watch.
    sendto(sender, "a", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    sendto(sender, "b", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    msg = NextMessage(window);
    EXPECT_EQ(msg.message, 1026u);
    EXPECT_EQ(msg.wParam, WPARAM(receiver));
    EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_READ);
    // Gives the poller time to post a second notice, if it were wrongly going to.
    Sleep(20);
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) << "no second notice before a read";
    // Reading "a" arms the watch again; the poller then finds "b" still queued and posts once
    // more.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, nullptr, nullptr), 1);
    msg = NextMessage(window);                          // the second datagram is still there
    EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_READ);
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, nullptr, nullptr), 1);

    closesocket(receiver);
    closesocket(sender);
    DestroyWindow(window);
}

TEST_F(WinsockTest, IpxDoesNotExistHere)
{
    // Relies on a host kernel without IPX: its EAFNOSUPPORT becomes WSAEAFNOSUPPORT.
    EXPECT_EQ(socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(WinsockTest, CallsAreCounted)
{
    // SetUp has already called WSAStartup; without the reset its count below would not be 0.
    hostNetResetCalls();
    char name[128];
    EXPECT_EQ(gethostname(name, 127), 0);
    EXPECT_EQ(hostNetCallCount("gethostname"), 1);
    EXPECT_EQ(hostNetCallCount("WSAStartup"), 0);
}

} // namespace
