// TSock against peers started on 127.0.0.1 by each test.
#include "netutil/tsock.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <vector>

#include "netutil/loopback_peer.h"
#include "support/test_paths.h"

namespace {

using loopback::LocalAddress;
using loopback::Peer;

// Every test starts with the default limits and leaves them so.
class TSockTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = SockLimits(); }
    void TearDown() override { SockLimits() = saved_; }

    static void ConnectTo(TSock& s, int port) {
        s.Open();
        ASSERT_GT(s.Handle, 0);
        ASSERT_TRUE(s.Bind(0, 0));
        ASSERT_TRUE(s.Connect(LocalAddress(), port)) << "errno " << s.LastError;
    }

private:
    SockTimeouts saved_;
};

// Sends `bytes` either in one piece or byte by byte in separate segments (so
// that lines are usually cut across receives), then closes.
Peer Sender(const std::string& bytes, bool byteByByte) {
    return Peer([bytes, byteByByte](int fd) {
        if (!byteByByte) {
            loopback::SendAll(fd, bytes);
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        for (char c : bytes) {
            if (!loopback::SendAll(fd, std::string(1, c))) return;
            ::usleep(500);  // only spreads the arrivals; results never depend on it
        }
    });
}

struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // ReadLine results until the stream ends
};

class ReadLineTest : public TSockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadLineTest, LfEndsALineAndItsFirstCrDrops) {
    const bool byteByByte = GetParam();
    const std::vector<LineCase> cases = {
        {"CR LF ends a line", "abc\r\n", {"abc"}},
        {"only the first CR of a line drops", "a\rb\r\n", {"ab\r"}},
        {"later CRs stay", "a\rb\r\r\n", {"ab\r\r"}},
        {"bare LF ends a line", "x\ny\r\n", {"x", "y"}},
        {"a bare CR does not end a line", "a\rb\rc\n", {"ab\rc"}},
        {"a line cut by the close", "first\r\ntail", {"first", "tail"}},
        {"empty lines", "\r\n\n", {"", ""}},
        {"NUL bytes are data", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer = Sender(c.bytes, byteByByte);
        TSock s;
        ConnectTo(s, peer.port());
        std::vector<std::string> got;
        for (std::size_t i = 0; i < c.lines.size(); ++i) got.push_back(s.ReadLine());
        EXPECT_EQ(got, c.lines);
        // The stream has ended: the next line is empty and the socket broken.
        EXPECT_EQ(s.ReadLine(), "");
        EXPECT_TRUE(s.IsBroken());
    }
}

INSTANTIATE_TEST_SUITE_P(Arrival, ReadLineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByteByByte" : "AllAtOnce"; });

TEST_F(TSockTest, ReadByteThenLineShareTheReadAhead) {
    Peer peer = Sender("xyz\r\nrest", false);
    TSock s;
    ConnectTo(s, peer.port());
    char b = 0;
    ASSERT_TRUE(s.ReadByte(b));
    EXPECT_EQ(b, 'x');
    EXPECT_EQ(s.ReadLine(), "yz");
    std::string rest;
    EXPECT_EQ(s.ReadExact(rest, 100), 4);
    EXPECT_EQ(rest, "rest");
    EXPECT_FALSE(s.ReadByte(b));
}

TEST_F(TSockTest, ReadExactTakesPendingFirstThenWhatArrivesBeforeTheClose) {
    Peer peer([](int fd) {
        loopback::SendAll(fd, "L\n1234");
        // The rest only once the client has everything above in its buffer.
        if (loopback::RecvExactly(fd, 2) != "go") return;
        loopback::SendAll(fd, "567");
    });
    TSock s;
    ConnectTo(s, peer.port());
    while (s.Available() < 6) ::usleep(1000);  // both pieces of the first send
    EXPECT_EQ(s.ReadLine(), "L");
    ASSERT_EQ(s.PendingSize(), 4u);

    char none[4];
    EXPECT_EQ(s.ReadExact(none, 0), 0);
    EXPECT_EQ(s.ReadExact(none, -3), 0);
    EXPECT_EQ(s.PendingSize(), 4u) << "a count of 0 or less consumes nothing";

    s.SendText("go");
    char buf[10] = {};
    EXPECT_EQ(s.ReadExact(buf, 10), 7);
    EXPECT_EQ(std::string(buf, 7), "1234567");
}

TEST_F(TSockTest, ReadExactIntoStringGrowsOnlyWithTheBytesReceived) {
    Peer peer([](int fd) { loopback::SendAll(fd, "0123456789"); });
    TSock s;
    ConnectTo(s, peer.port());
    std::string body = "head:";
    const std::int64_t announced = 2LL * 1024 * 1024 * 1024;  // 2 GB promised
    EXPECT_EQ(s.ReadExact(body, announced), 10);
    EXPECT_EQ(body, "head:0123456789");
    EXPECT_LT(body.capacity(), 4096u);
}

TEST_F(TSockTest, IsBrokenWithPendingBytesIsFalseEvenWithLastErrorSet) {
    TSock s;
    s.Pending = "x";
    s.LastError = ECONNRESET;
    EXPECT_FALSE(s.IsBroken());
    char b = 0;
    ASSERT_TRUE(s.ReadByte(b)) << "pending bytes are still handed out";
    EXPECT_EQ(b, 'x');
    EXPECT_TRUE(s.IsBroken());
    EXPECT_FALSE(s.ReadByte(b)) << "a set LastError stops every further receive";
    EXPECT_EQ(s.LastError, ECONNRESET);
}

TEST_F(TSockTest, IsBrokenProbesTheConnection) {
    Peer peer([](int fd) {
        loopback::RecvExactly(fd, 1);  // a live, silent peer until told
        loopback::SendAll(fd, "z");
        loopback::WaitForClientClose(fd);  // the client's half-close
        loopback::SendAll(fd, "tail");
    });
    TSock s;
    ConnectTo(s, peer.port());
    EXPECT_FALSE(s.IsBroken()) << "live and silent";
    s.SendText("a");
    while (s.Available() < 1) ::usleep(1000);
    EXPECT_FALSE(s.IsBroken()) << "data waiting";
    char b;
    ASSERT_TRUE(s.ReadByte(b));
    // Our own half-close must not make a connection that still delivers look broken.
    s.ShutdownSend();
    EXPECT_FALSE(s.IsBroken()) << "half-closed by us";
    EXPECT_EQ(s.ReadLine(), "tail");
    EXPECT_TRUE(s.IsBroken()) << "closed by the peer";
    EXPECT_EQ(s.LastError, 0) << "an orderly end is no failed call";
}

TEST_F(TSockTest, IsBrokenAfterAResetRecordsTheError) {
    Peer peer([](int fd) {
        linger l{1, 0};  // close with a reset
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    });
    TSock s;
    ConnectTo(s, peer.port());
    // Wait until the reset has arrived.
    pollfd p{s.Handle, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_TRUE(s.IsBroken());
    EXPECT_EQ(s.LastError, ECONNRESET);
}

TEST_F(TSockTest, RefusedConnectClosesTheSocketAndKeepsTheError) {
    int port;
    {
        loopback::Listener gone;
        port = gone.port();
    }
    TSock s;
    s.Open();
    ASSERT_TRUE(s.Bind(0, 0));
    EXPECT_FALSE(s.Connect(LocalAddress(), port));
    EXPECT_EQ(s.Handle, 0);
    EXPECT_EQ(s.LastError, ECONNREFUSED);
    // Calls on the closed socket fail without touching any other descriptor.
    EXPECT_EQ(s.Send("x", 1), 0);
    EXPECT_EQ(s.LastError, EBADF);
    EXPECT_TRUE(s.IsBroken());
    s.Open();
    EXPECT_GT(s.Handle, 0);
    EXPECT_EQ(s.LastError, 0) << "only Open clears the error";
}

TEST_F(TSockTest, BindToAPortInUseFailsAndCloses) {
    loopback::Listener taken;
    TSock s;
    s.Open();
    EXPECT_FALSE(s.Bind(LocalAddress(), taken.port()));
    EXPECT_EQ(s.Handle, 0);
    EXPECT_EQ(s.LastError, EADDRINUSE);
}

TEST_F(TSockTest, ResolveHost) {
    EXPECT_EQ(ResolveHost("127.0.0.1"), LocalAddress());
    EXPECT_EQ(ResolveHost("localhost"), LocalAddress());
    // Malformed names fail in the resolver without any query leaving the machine.
    EXPECT_EQ(ResolveHost("no..such..host"), 0u);
    EXPECT_EQ(ResolveHost(""), 0u);
    EXPECT_EQ(ResolveHost(std::string("127.0.0.1\0.evil", 15)), 0u);
}

TEST_F(TSockTest, SilentPeerTimesOutUnderAShortLimit) {
    SockLimits().IoMs = 200;
    Peer peer([](int fd) { loopback::WaitForClientClose(fd); });
    TSock s;
    ConnectTo(s, peer.port());
    EXPECT_EQ(s.ReadLine(), "");
    EXPECT_EQ(s.LastError, ETIMEDOUT);
    EXPECT_TRUE(s.IsBroken());
    s.Close();
}

TEST_F(TSockTest, UnansweredConnectTimesOutUnderAShortLimit) {
    if (testsupport::ReadFileBytes("/proc/sys/net/ipv4/tcp_abort_on_overflow").rfind("1", 0) == 0)
        GTEST_SKIP() << "this kernel refuses, rather than ignores, connections to a full queue";
    SockLimits().ConnectMs = 200;
    // A listener that never accepts, with its queue filled: further
    // connection attempts get no answer at all.
    loopback::Listener full(0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(full.port()));
        a.sin_addr.s_addr = LocalAddress();
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    TSock s;
    s.Open();
    EXPECT_FALSE(s.Connect(LocalAddress(), full.port()));
    EXPECT_EQ(s.LastError, ETIMEDOUT);
    EXPECT_EQ(s.Handle, 0);
    for (int fd : fillers) ::close(fd);
}

TEST_F(TSockTest, PeerHangingUpDuringASendDoesNotKillTheProcess) {
    SockLimits().IoMs = 5000;
    Peer peer([](int fd) {
        loopback::RecvExactly(fd, 10);
        // Unread data makes this close a reset.
    });
    TSock s;
    ConnectTo(s, peer.port());
    // More than every socket buffer between the two can hold.
    const std::string big(32 * 1024 * 1024, 'x');
    EXPECT_EQ(s.Send(big.data(), big.size()), 0);
    EXPECT_TRUE(s.LastError == EPIPE || s.LastError == ECONNRESET) << s.LastError;
    // Sending on into the dead connection is what raises SIGPIPE elsewhere.
    EXPECT_EQ(s.Send("more", 4), 0);
    EXPECT_EQ(s.LastError, EPIPE);
    EXPECT_TRUE(s.IsBroken());
}

TEST_F(TSockTest, SendDeliversEveryByte) {
    const std::string big(3 * 1024 * 1024 + 7, 'q');
    std::string received;
    {
        Peer peer([&](int fd) { received = loopback::RecvExactly(fd, big.size()); });
        TSock s;
        ConnectTo(s, peer.port());
        EXPECT_EQ(s.Send(big.data(), big.size()), static_cast<std::int64_t>(big.size()));
        EXPECT_EQ(s.LastError, 0);
    }
    EXPECT_EQ(received, big);
}

TEST_F(TSockTest, ReopenGivesAFreshSocket) {
    Peer peer = Sender("abc", false);
    TSock s;
    ConnectTo(s, peer.port());
    char b;
    ASSERT_TRUE(s.ReadByte(b));
    s.LastError = EIO;
    s.Reopen();
    EXPECT_GT(s.Handle, 0);
    EXPECT_EQ(s.LastError, 0);
    EXPECT_EQ(s.PendingSize(), 0u);
    EXPECT_TRUE(s.IsBroken()) << "not connected";
    EXPECT_EQ(s.LastError, ENOTCONN);
}

}  // namespace
