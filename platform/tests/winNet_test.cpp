// ============================================================================
//  winNet_test.cpp - the network layer on the loopback address: start-up and
//  its failures, the receive queue's limit, and closing
// ============================================================================
#include "winTestSupport.h"

#include "hWinsock.h"
#include "winFile.h"
#include "winNet.h"
#include "winWindow.h"
#include "winsock.h"

#include <cstring>
#include <functional>

namespace {

// Runs the layer on real loopback sockets: netStart opens it, Send feeds its UDP port from a
// separate socket, and the tests then inspect the queue reached through netFamilySockets. That
// queue can change while a test runs, so it is polled and walked under netMutex. TearDown undoes
// the start-up faults set through the hostNet calls, so that one test's failures do not reach the
// next.
class WinNetTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        winRegisterClasses();
        log = TempPath("net.log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
        winOpenLogFile();
        // The call counts have to begin at zero here, because the previous TearDown made a
        // WSACleanup call of its own and one test expects exactly one.
        hostNetResetCalls();
    }
    void TearDown() override
    {
        // The socket goes before WSACleanup, which ends the use of WinSock that Send began.
        if (sender != INVALID_SOCKET)
            closesocket(sender);
        WSACleanup();
        netReset();
        hostNetFailStartup(0);
        hostNetGrantVersion(0);
        WinTest::TearDown();
    }

    // Closing first gets every line into the file before it is read; the reopening lets the layer
    // go on logging afterwards.
    std::vector<std::string> Log()
    {
        winCloseLogFile();
        auto lines = ReadLines(log);
        winOpenLogFile();
        return lines;
    }

    // Sends from a socket of our own to the layer's UDP socket.
    void Send(const void* data, int length)
    {
        // Made at the first Send and kept for later ones, so packets of one test share a source
        // socket and keep their sending order on the loopback.
        if (sender == INVALID_SOCKET) {
            WSADATA wsa;
            WSAStartup(257, &wsa);
            sender = socket(AF_INET, SOCK_DGRAM, 0);
        }
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        // The port is known only once netStart has opened the socket, and is held in host byte
        // order, hence the htons.
        to.sin_port = htons(netFamilySockets[NET_FAMILY_IP]->local.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(sendto(sender, static_cast<const char*>(data), length, 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof(to)),
                  length);
    }

    // Waits (at most five seconds) until `done` holds for the UDP socket's queue.
    bool WaitFor(const std::function<bool(const NetSocket&)>& done)
    {
        for (int i = 0; i < 5000; ++i) {
            WaitForSingleObject(netMutex, INFINITE);
            bool ok = done(*netFamilySockets[NET_FAMILY_IP]);
            // Released before the sleep, so that arriving packets can be queued between two looks.
            ReleaseMutex(netMutex);
            if (ok)
                return true;
            Sleep(1);
        }
        return false;
    }

    // Reads back the running number a test put in the first four bytes; the packet must be at
    // least that long.
    static DWORD Index(const NetPacket* p)
    {
        DWORD index;
        memcpy(&index, p->data, 4);
        return index;
    }

    std::string log;
    SOCKET sender = INVALID_SOCKET;
};

TEST_F(WinNetTest, StartsWinSockAndOpensAUdpSocketOnTheLoopbackAddressOnly)
{
    netStart();
    ASSERT_TRUE(netRunning);
    auto lines = Log();
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 is a "starts with" test; the host name after it differs from machine
    // to machine.
    EXPECT_EQ(lines[0].rfind("NET: WinSock v2.2 \"WinSock 2.2 over BSD sockets\", Status: Running, Host: ", 0), 0u)
        << lines[0];
    // No IPX on this host: skipped without a word.
    EXPECT_EQ(netFamilySockets[NET_FAMILY_IPX], nullptr);
    // The code left by the refused IPX socket is still there although the UDP socket opened.
    EXPECT_EQ(netLastError, WSAEAFNOSUPPORT);
    const NetSocket* udp = netFamilySockets[NET_FAMILY_IP];
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(memcmp(udp->tag, "SOCK", 4), 0);
    EXPECT_EQ(udp->state, NET_STATE_DATAGRAM);
    EXPECT_EQ(udp->limit, 550u);
    EXPECT_EQ(udp->local.kind, 1);
    // The loopback address in host byte order, so no ntohl is needed for the comparison.
    EXPECT_EQ(udp->local.ip, 0x7f000001u);
    EXPECT_NE(udp->local.port, 0);
    // With IPX skipped, the UDP socket is the only one in the list and therefore its head.
    EXPECT_EQ(netSockets, udp);
    EXPECT_NE(netWindow, nullptr);

    netStop();
    EXPECT_EQ(Log().back(), "NET: Closing network system");
    EXPECT_FALSE(netRunning);
    EXPECT_EQ(netSockets, nullptr);
    EXPECT_EQ(netFamilySockets[NET_FAMILY_IP], nullptr);
}

// With 600 packets and a limit of 550, numbers 0 to 49 must be dropped and 50 to 599 remain,
// oldest first.
TEST_F(WinNetTest, TheQueueKeepsTheNewest550PacketsAndTheirByteTotal)
{
    netStart();
    ASSERT_NE(netFamilySockets[NET_FAMILY_IP], nullptr);
    const DWORD total = 600;
    for (DWORD i = 0; i < total; ++i) {
        BYTE data[12] = {};
        memcpy(data, &i, 4);
        // Lengths run from 4 to 12 bytes, so the byte total cannot come out right by counting
        // packets alone: number 8 sends 12 bytes, number 9 sends 4.
        Send(data, int(4 + i % 9));
        // A batch at a time, so that the system's own buffer never overflows.
        if (i % 25 == 24 || i == total - 1) {
            // Waiting for the last number, not for a count, still works once the queue is full and
            // its count stays at 550.
            ASSERT_TRUE(WaitFor([i](const NetSocket& s) { return s.last && Index(s.last) == i; })) << i;
        }
    }
    // Held for the whole walk so the list stands still. The checks below are EXPECTs, since an
    // ASSERT would leave the test with the mutex still held.
    WaitForSingleObject(netMutex, INFINITE);
    const NetSocket& s = *netFamilySockets[NET_FAMILY_IP];
    EXPECT_EQ(s.count, 550u);
    // Expected bytes are 550 times 4 plus the remainders: 61 full rounds of 36 and a last 5, so
    // 2200 + 2201 = 4401.
    DWORD expectedBytes = 0, expectedIndex = total - 550, walked = 0, bytes = 0;
    for (DWORD i = total - 550; i < total; ++i)
        expectedBytes += 4 + i % 9;
    for (const NetPacket* p = s.first; p; p = p->next, ++expectedIndex, ++walked) {
        EXPECT_EQ(Index(p), expectedIndex);
        EXPECT_EQ(p->length, 4 + expectedIndex % 9);
        EXPECT_EQ(p->source.kind, 1);
        EXPECT_EQ(p->source.ip, 0x7f000001u);
        bytes += p->length;
    }
    EXPECT_EQ(walked, 550u);
    // The running total must have been lowered for each dropped packet; the sum of the walk checks
    // it against what is really queued.
    EXPECT_EQ(s.bytes, expectedBytes);
    EXPECT_EQ(bytes, expectedBytes);
    ReleaseMutex(netMutex);
    netStop();
}

TEST_F(WinNetTest, AnEmptyDatagramIsNotQueued)
{
    netStart();
    ASSERT_NE(netFamilySockets[NET_FAMILY_IP], nullptr);
    Send("", 0);
    DWORD marker = 7;
    // Sent after the empty datagram from the same socket, so once the marker is queued the empty
    // one has had its turn. Had it been queued too, the count would be 2.
    Send(&marker, 4);
    ASSERT_TRUE(WaitFor([](const NetSocket& s) { return s.count > 0; }));
    WaitForSingleObject(netMutex, INFINITE);
    EXPECT_EQ(netFamilySockets[NET_FAMILY_IP]->count, 1u);
    EXPECT_EQ(netFamilySockets[NET_FAMILY_IP]->bytes, 4u);
    ReleaseMutex(netMutex);
    netStop();
}

TEST_F(WinNetTest, ClosingABadHandleFailsWithTheIllegalHandleLine)
{
    EXPECT_FALSE(netClose(nullptr));
    EXPECT_EQ(netLastError, 22);
    netStart();
    // Tag and state look right, so only the search through the layer's own list can turn this one
    // down.
    NetSocket madeUp = {};
    memcpy(madeUp.tag, "SOCK", 4);
    madeUp.state = NET_STATE_DATAGRAM;
    EXPECT_FALSE(netClose(&madeUp));                    // well formed, but not one of ours
    auto lines = Log();
    EXPECT_EQ(lines[0], "NET: netClose failed: Illegal NET_HANDLE");
    // The first line came from the null handle before the start, the last from the made-up one
    // after it.
    EXPECT_EQ(lines.back(), "NET: netClose failed: Illegal NET_HANDLE");
    EXPECT_STREQ(netLastErrorText, "Illegal NET_HANDLE");
    EXPECT_TRUE(netClose(netFamilySockets[NET_FAMILY_IP]));
    // Cleared by hand so that netStop does not meet a pointer to a socket already closed.
    netFamilySockets[NET_FAMILY_IP] = nullptr;
    netStop();
}

TEST_F(WinNetTest, StartUpFailuresLeaveTheGameWithoutNetwork)
{
    hostNetFailStartup(WSASYSNOTREADY);
    netStart();
    EXPECT_FALSE(netRunning);
    hostNetFailStartup(0);
    hostNetGrantVersion(MAKEWORD(1, 0));
    netStart();
    EXPECT_FALSE(netRunning);
    EXPECT_EQ(Log(), (std::vector<std::string>{"NET: WinSock not found or could not initialize, no network support",
                                               "NET: Unsupported WinSock version 1.0, no network support"}));
    // A failed WSAStartup needs no clean-up, while the one that granted version 1.0 did succeed
    // and must be paired, which makes one call in all.
    EXPECT_EQ(hostNetCallCount("WSACleanup"), 1);
    netStop();
    EXPECT_TRUE(Log().empty());                         // nothing was running
}

TEST_F(WinNetTest, WithNoNetworkNoWinSockCallIsMade)
{
    netEnabled = 0;
    netStart();
    netStop();
    EXPECT_EQ(hostNetCallCount("WSAStartup"), 0);
    EXPECT_EQ(hostNetCallCount("socket"), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(WinNetTest, MessagesOutsideTheLayersRangeGoToTheDefaultProcedure)
{
    netStart();
    // A read notice for a socket that is not in the list changes nothing.
    EXPECT_EQ(netWindowProc(netWindow, NET_MSG_SELECT, 12345, FD_READ), 0);
    EXPECT_EQ(netWindowProc(netWindow, WM_USER + 1, 0, FD_ACCEPT), 0);
    // The length of the window's title can come only from the default procedure, whereas the zeros
    // above would fit other paths as well.
    EXPECT_EQ(netWindowProc(netWindow, WM_GETTEXTLENGTH, 0, 0), LRESULT(strlen("WinSock Window")));
    netStop();
}

} // namespace
