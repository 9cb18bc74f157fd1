// The server under clients that send too much, too slowly or too many at
// once: each limit answers or closes before the bytes it limits are read,
// and an ordinary request is served meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_limits.h"
#include "server/recognition_server.h"
#include "support/test_paths.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;
using servertest::ClientForm;
using servertest::ClientGetRequest;
using servertest::Connection;
using servertest::Exchange;
using servertest::HttpAnswer;
using Clock = std::chrono::steady_clock;

namespace {

// These are short enough for a test to wait out: a request must be whole within 600 ms, and a
// silent connection lasts 400 ms.
constexpr auto kShortRequestTime = std::chrono::milliseconds(600);
constexpr auto kShortIdleTime = std::chrono::milliseconds(400);

// A server on a free port; with `short_times`, its time limits are short
// enough to be waited for.
struct TestServer {
    testsupport::TempDir data;
    std::unique_ptr<vs::RecognitionServer> server;

    // With short_times, the two time limits passed in are overwritten and every other limit is
    // kept. TestServer(limits, false) keeps the caller's times too.
    explicit TestServer(vs::HttpLimits limits = {}, bool short_times = true) {
        if (short_times) {
            limits.request_time = kShortRequestTime;
            limits.idle_time = kShortIdleTime;
        }
        vs::ServerConfig config;
        // Port 0 lets the operating system choose a free port, and port() reads back the one the
        // server got.
        config.port = 0;
        config.data_dir = data.file("data");
        config.limits = limits;
        config.threads = 4;
        server = std::make_unique<vs::RecognitionServer>(config);
        std::string error;
        // A failed Start is recorded with the server's message. EXPECT rather than ASSERT is used
        // here because gtest's ASSERT cannot be used in a constructor.
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    int port() const { return server->port(); }
    // The connection is made from the local address `from` when one is given. The result is true
    // only when the request is sent and the answer's status is 200.
    bool Serves(const char* from = nullptr) const {
        Connection c(port(), from);
        return c.Send(ClientGetRequest("/velmora")) && c.Read().status == 200;
    }
};

// The request carries count filler headers besides Host, so count = kMaxHeaderCount - 1 gives
// exactly kMaxHeaderCount headers. With count 2 and value_size 3 the lines are "X-Filler-0: vvv"
// and "X-Filler-1: vvv".
std::string GetWithHeaders(const std::string& path, int count, std::size_t value_size) {
    std::string r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < count; ++i) r += "X-Filler-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
    return r + "\r\n";
}

// Each chunk is a hex size line, the data and a CRLF, and the last chunk may be shorter. A
// zero-size chunk and an empty trailer end the body. For example, 2500 bytes in chunks of 1000
// give sizes 3e8, 3e8 and 1f4, and an empty body gives only the closing zero chunk.
std::string Chunked(const std::string& body, std::size_t chunk) {
    std::string out;
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::size_t n = std::min(chunk, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The boundary in the header ends with the token that the chunked-body test passes to ClientForm.
std::string ChunkedPost(const std::string& chunks) {
    return "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: multipart/form-data; boundary=---------------------------0123456789ab\r\n"
           "Transfer-Encoding: chunked\r\n\r\n" +
           chunks;
}

class HttpLimitsTest : public ::testing::Test {
protected:
    // One server with default limits and normal time limits serves every HttpLimitsTest test, so
    // the long size checks are not cut off by short time limits.
    static void SetUpTestSuite() { server_ = new TestServer({}, false); }
    static void TearDownTestSuite() { delete server_; }
    static int port() { return server_->port(); }
    static TestServer* server_;
};
TestServer* HttpLimitsTest::server_ = nullptr;

// Each size limit, just within and just beyond.
TEST_F(HttpLimitsTest, RequestLineAndHeadersWithinTheirLimits) {
    // "GET  HTTP/1.1" is 13 characters. long_path is kMaxRequestLineBytes − 13 long, so "GET " +
    // path + " HTTP/1.1" is exactly kMaxRequestLineBytes, and one more "a" goes one byte over.
    const std::size_t line_overhead = std::string("GET  HTTP/1.1").size();
    const std::string long_path = "/" + std::string(vs::kMaxRequestLineBytes - line_overhead - 1, 'a');
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The path at the limit does not exist, so 404 shows that the line was accepted. Each
    // 1000-byte filler line is about 1015 bytes with its name and CRLF: 60 of them come to about
    // 61 000 bytes and 66 come to about 67 000.
    const Case cases[] = {
        {"request line at the limit", GetWithHeaders(long_path, 0, 0), 404},
        {"request line one byte over", GetWithHeaders(long_path + "a", 0, 0), 414},
        {"request line of a megabyte", GetWithHeaders("/" + std::string(1 << 20, 'a'), 0, 0), 414},
        {"100 headers", GetWithHeaders("/velmora", vs::kMaxHeaderCount - 1, 8), 200},  // and Host
        {"101 headers", GetWithHeaders("/velmora", vs::kMaxHeaderCount, 8), 431},
        {"10,000 headers", GetWithHeaders("/velmora", 10000, 8), 431},
        {"header block under 64 KB", GetWithHeaders("/velmora", 60, 1000), 200},
        {"header block over 64 KB", GetWithHeaders("/velmora", 66, 1000), 431},
        {"one header of 80 KB", GetWithHeaders("/velmora", 1, 80 * 1024), 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh connection. framed checks that the answer arrived properly
        // delimited even when the request was refused.
        const HttpAnswer a = Exchange(port(), c.request);
        EXPECT_EQ(a.status, c.status) << a.status_line;
        EXPECT_TRUE(a.framed);
    }
}

// A chunked body counts against the same 20 MB as a declared length, and
// is refused with the bad-upload page as soon as it passes the limit.
TEST_F(HttpLimitsTest, ChunkedBodiesHaveTheSameLimitAsDeclaredOnes) {
    const std::string photo =
        servertest::Jpeg(servertest::PupilPhoto(240, 260, {95, 110}, {150, 106}));
    const std::string form = ClientForm("0123456789ab", servertest::Marked(photo, 95, 110, 150, 106, 1));
    // A real marked upload sent in 1000-byte chunks must be accepted with a redirect, which shows
    // that the refusals below come from size and not from chunking itself.
    const HttpAnswer fine = Exchange(port(), ChunkedPost(Chunked(form, 1000)));
    EXPECT_EQ(fine.status, 302) << fine.body;

    struct Case {
        const char* what;
        std::string chunks;
    };
    // 0x7fffffffffff is 2^47 − 1 bytes, yet only 1000 bytes follow. The refusal must come from the
    // declared size alone, before the rest of the data arrives.
    const Case cases[] = {
        {"one chunk declared beyond the limit", "7fffffffffff\r\n" + std::string(1000, 'x')},
        {"many chunks passing the limit", Chunked(std::string(vs::kMaxBodyBytes + 1, 'x'), 1 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer a = Exchange(port(), ChunkedPost(c.chunks));
        EXPECT_EQ(a.status, 400);
        // A refused upload is not redirected the way the accepted one is.
        EXPECT_FALSE(a.Has("Location"));
        EXPECT_NE(a.body.find("larger than 20 megabytes"), std::string::npos);
    }
}

// Three requests in one write: three answers, in order.
TEST_F(HttpLimitsTest, PipelinedRequestsAreAnsweredInOrder) {
    const char* paths[] = {"/velmora", "/nothing", "/"};
    Connection c(port());
    ASSERT_TRUE(c.Send(ClientGetRequest(paths[0]) + ClientGetRequest(paths[1]) + ClientGetRequest(paths[2])));
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // Each piped answer is compared with the same path fetched alone on its own connection, so
        // answers in the wrong order show up as different statuses or bodies.
        const HttpAnswer alone = Exchange(port(), ClientGetRequest(path));
        const HttpAnswer piped = c.Read();
        EXPECT_EQ(piped.status, alone.status);
        EXPECT_EQ(piped.body, alone.body);
    }
}

// Ranges are not served: a request for thousands of them gets the picture once.
TEST_F(HttpLimitsTest, RangesAreIgnored) {
    const std::string path = "/cgi-bin/index/s/";
    const HttpAnswer plain = Exchange(port(), ClientGetRequest(path));
    std::string ranges = "bytes=0-0";
    // This builds 2700 single-byte ranges: 0-0, 1-1, and so on up to 2699-2699.
    for (int i = 1; i < 2700; ++i) ranges += "," + std::to_string(i) + "-" + std::to_string(i);
    const HttpAnswer asked = Exchange(port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + ranges + "\r\n\r\n");
    EXPECT_EQ(asked.status, 200);
    EXPECT_EQ(asked.body, plain.body);
}

// A client trickling its headers is cut off when its request time is up,
// however steadily it sends; one that sends nothing goes after the idle
// time. Others are served all along.
TEST(HttpTimeLimits, SlowAndIdleClientsAreClosedOnTime) {
    TestServer server;
    Connection idle(server.port());
    Connection slow(server.port());
    const auto start = Clock::now();
    const std::string request = ClientGetRequest("/velmora");
    bool cut = false;
    // One byte is sent every 20 ms and the last byte is held back, so the request never completes.
    // The loop stops when a send fails or when three request times (1800 ms) have passed.
    for (std::size_t i = 0; i < request.size() - 1 && !cut; ++i) {
        cut = !slow.Send(request.substr(i, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Clock::now() - start > kShortRequestTime * 3) break;
        // On every tenth byte, a separate client must still be served.
        if (i % 10 == 0) {
            EXPECT_TRUE(server.Serves());
        }
    }
    EXPECT_TRUE(slow.Closed());
    // The slow client is closed no earlier than its request time and well before three request
    // times.
    EXPECT_GE(Clock::now() - start, kShortRequestTime);
    EXPECT_LT(Clock::now() - start, kShortRequestTime * 3);
    // The idle connection sent nothing. At least 600 ms have passed by now, which is beyond the
    // 400 ms idle time.
    EXPECT_TRUE(idle.Closed());
}

// A connection that has been served and is kept open.
std::unique_ptr<Connection> Held(int port, const char* from) {
    // The connection is returned after its 200 answer and still open, so it keeps counting against
    // the connection limits.
    auto c = std::make_unique<Connection>(port, from);
    EXPECT_TRUE(c->Send(ClientGetRequest("/velmora")));
    EXPECT_EQ(c->Read().status, 200);
    return c;
}

TEST(HttpConnectionLimits, PerAddressAndInAll) {
    vs::HttpLimits limits;
    limits.max_connections = 4;
    limits.max_connections_per_address = 2;
    TestServer s(limits, false);
    // The 127.0.0.x addresses are all loopback, so each one can be used as a separate client
    // address on one machine.
    auto a1 = Held(s.port(), "127.0.0.1"), a2 = Held(s.port(), "127.0.0.1");
    EXPECT_FALSE(s.Serves("127.0.0.1")) << "a third from one address";
    auto b1 = Held(s.port(), "127.0.0.2"), b2 = Held(s.port(), "127.0.0.2");
    EXPECT_FALSE(s.Serves("127.0.0.3")) << "a fifth in all";
    a1.reset();
    a2.reset();
    bool served = false;
    // Polling every 10 ms for up to 100 tries gives the server time to notice the two closed
    // connections.
    for (int i = 0; i < 100 && !served; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        served = s.Serves("127.0.0.1");
    }
    EXPECT_TRUE(served) << "room again once others have gone";
}

// Stopping does not wait for slow clients.
TEST(HttpStop, StopsAtOnceWhateverTheClientsDo) {
    TestServer s;
    std::vector<std::unique_ptr<Connection>> slow;
    // The odd-numbered connections send a GET with no closing blank line. The even-numbered ones
    // send a POST that declares 99999 bytes and sends 2. None of the requests is ever complete.
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<Connection>(s.port()));
        slow.back()->Send(i % 2 ? "GET / HTTP/1.1\r\nHost: x" : "POST /cgi-bin/index/u/ HTTP/1.1\r\nContent-Length: 99999\r\n\r\nxx");
    }
    // The pause lets the server accept the connections and start reading them before Stop is
    // called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    s.server->Stop();
    EXPECT_LT(Clock::now() - start, vs::kStopTime);
    EXPECT_TRUE(slow.front()->Closed());
}

}  // namespace
