// The HTTP client against scripted servers on 127.0.0.1: the request bytes,
// connection reuse, every framing rule of the answer, cookies, and servers
// that misbehave.
#include <gtest/gtest.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/http_cli.h"
#include "support/test_paths.h"
#include "tests/client/script_server.h"

namespace {

using testserver::Answer;
using testserver::Reply;
using testserver::Request;
using testserver::ScriptServer;

// The fixed User-Agent line. Every expected request puts it right after Host and Accept.
const std::string UserAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)\r\n";

// Shortens the socket limits for one test and restores them afterwards.
class ShortLimits {
public:
    // Saves the limits that SockLimits() refers to, then overrides the connect and I/O times in
    // milliseconds. The destructor assigns the saved copy back, so a test's short limits end with
    // its scope even when an ASSERT returns early.
    ShortLimits(int connectMs, int ioMs) : saved_(SockLimits()) {
        SockLimits().ConnectMs = connectMs;
        SockLimits().IoMs = ioMs;
    }
    ~ShortLimits() { SockLimits() = saved_; }

private:
    SockTimeouts saved_;
};

// Sets Url and runs GetUrl. The result is whether an answer was read, and StatusLine,
// ResponseHeaders and ResponseBody stay readable afterwards.
bool Get(THttpCli& client, const std::string& url) {
    client.Url = url;
    return client.GetUrl();
}

// A 200 answer with the given body and a Keep-Alive Connection header, so the client may reuse the
// connection.
Reply KeepAlive(const std::string& body) { return {Answer("200 OK", "Connection: Keep-Alive\r\n", body)}; }

// Whether the client still holds the connection its last answer came over,
// rather than a fresh socket: that one has received bytes, a fresh one none,
// whether or not the server has closed its end meanwhile.
bool HoldsTheAnswersConnection(const THttpCli& client) {
    tcp_info info{};
    socklen_t len = sizeof info;
    // A Handle of 0 counts as no socket. A failing getsockopt also gives false. Example: after a
    // kept answer tcpi_bytes_received is above 0, while after the client reconnects it is 0.
    return client.Sock.Handle != 0 &&
           ::getsockopt(client.Sock.Handle, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_bytes_received > 0;
}

// Every CR of the bytes is followed by LF and every LF follows a CR.
bool OnlyCrLfLineEnds(const std::string& bytes) {
    // Checks each byte against its neighbour. "a\r\nb" passes, while "\rX" or an "\n" at index 0
    // fails at once.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return true;
}

// Three GETs on one client. The first two carry only Host, Accept and User-Agent in that order,
// then the blank line. The third adds Referer, once set, and then Cookie, built from both
// Set-Cookie lines of the second answer with the path attribute dropped. The query string goes out
// as given, and RequestLine keeps the first line of the last request.
TEST(HttpRequestBytes, GetCarriesExactlyTheFixedHeadersThenRefererAndCookieWhenSet) {
    ScriptServer server([](const Request& r) {
        if (r.Path() == "/first") return KeepAlive("");
        return Reply{Answer("200 OK", "Set-Cookie: sid=abc; path=/\r\nSet-Cookie: lang=de\r\n", "")};
    });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/cookies?x=1&y"));
    client.Referer = server.BaseUrl() + "/cookies?x=1&y";
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/third"));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].raw,
              "GET /first HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + UserAgentLine + "\r\n");
    EXPECT_EQ(requests[1].raw,
              "GET /cookies?x=1&y HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + UserAgentLine + "\r\n");
    EXPECT_EQ(requests[2].raw, "GET /third HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + UserAgentLine +
                                   "Referer: " + server.BaseUrl() + "/cookies?x=1&y\r\n" +
                                   "Cookie: sid=abc; lang=de\r\n\r\n");
    EXPECT_EQ(client.RequestLine, "GET /third HTTP/1.1");
}

TEST(HttpRequestBytes, PostSendsTheFormAfterContentTypeCacheControlAndItsLength) {
    // A small photo, and one whose body goes out in several blocks after the
    // head: the bytes on the wire are the head and the body, nothing between.
    std::string large(700 * 1024 + 3, 'j');
    // Stamps a changing byte every 4099 bytes, counting 0 up to 174. A block of the body that was
    // lost, repeated or shifted would change the bytes seen.
    for (std::size_t i = 0; i < large.size(); i += 4099) large[i] = static_cast<char>(i / 4099);
    // The small photo holds a NUL, a CRLF and "--x", which look like line ends and a boundary. Its
    // explicit length of 9 keeps the NUL in. The large one needs many writes after the head.
    for (const std::string& photo : {std::string("\xFF\xD8\0\r\n--x\xFF\xD9", 9), large}) {
        SCOPED_TRACE(photo.size());
        testsupport::TempDir dir;
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("p.jpg"), photo));
        ScriptServer server([](const Request&) { return KeepAlive("ok"); });

        THttpCli client;
        client.Referer = "http://before/x";
        TMime form("0123456789ab");
        form.AddField("send", "1");
        form.AddFile("foto", dir.file("p.jpg"));
        form.Finish();
        client.Url = server.BaseUrl() + "/cgi-bin/index/u/";
        ASSERT_TRUE(client.PostForm(form));
        EXPECT_EQ(client.ResponseBody, "ok");

        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The expected head puts Referer before Content-Type, Cache-Control and Content-Length,
        // with the length taken from form.Body. The raw bytes must then be exactly head plus Body,
        // with nothing inserted between the blocks.
        const std::string expected =
            "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + UserAgentLine +
            "Referer: http://before/x\r\n"
            "Content-Type: multipart/form-data; boundary=---------------------------0123456789ab\r\n"
            "Cache-Control: no-cache\r\n"
            "Content-Length: " + std::to_string(form.Body.size()) + "\r\n\r\n" + form.Body;
        EXPECT_EQ(requests[0].raw, expected);
        EXPECT_EQ(requests[0].body, form.Body);
        // The photo must appear unaltered inside the form body, NUL and CRLF included.
        EXPECT_NE(form.Body.find(photo), std::string::npos);
    }
}

// Both Set-Cookie lines with a bare CR inside are dropped, and only "ok=1" survives. The server
// must see exactly two requests, each with CRLF line ends only and no "X-" text from the answer,
// the Referer or the URLs.
TEST(HttpRequestBytes, NoLineBreakOfAnAnswerReachesARequest) {
    ScriptServer server([](const Request& r) {
        if (r.Path() == "/set")
            return Reply{"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nSet-Cookie: a=b\r\rX-Inj: 1\r\n"
                         "Set-Cookie: ok=1\r\nSet-Cookie: c=d\r\rX-Inj: 2; path=/\r\nContent-Length: 0\r\n\r\n"};
        return KeepAlive("");
    });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/set"));
    EXPECT_EQ(client.Cookies.CookieText(), "ok=1");

    // The whole Referer is left out, not cut at the CR: the check request has no Referer header at
    // all.
    client.Referer = server.BaseUrl() + "/set\rX-Ref: 1";
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/check"));
    // A Location holding a line break, followed as a URL, is not requested.
    for (const char* tail : {"/r\rX-Url: 1", "/r\nX-Url: 1"}) {
        SCOPED_TRACE(tail);
        // A URL holding CR or LF fails with an empty status line. The request count of two shows
        // that nothing was sent for it.
        EXPECT_FALSE(Get(client, server.BaseUrl() + tail));
        EXPECT_EQ(client.StatusLine, "");
    }

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const Request& check = requests[1];
    EXPECT_EQ(check.Header("Cookie"), "ok=1");
    EXPECT_FALSE(check.HasHeader("Referer"));
    for (const Request& r : requests) {
        EXPECT_TRUE(OnlyCrLfLineEnds(r.raw)) << r.raw;
        EXPECT_EQ(r.raw.find("X-"), std::string::npos) << r.raw;
    }
}

// Three GETs to one server share a single connection. A different port needs a new one. Going back
// to the first server opens a second connection there, so no more than the last connection is
// kept.
TEST(HttpConnections, KeptAliveConnectionServesTheSameHostAndPortOnly) {
    ScriptServer first([](const Request&) { return KeepAlive("1"); });
    ScriptServer second([](const Request&) { return KeepAlive("2"); });
    THttpCli client;
    ASSERT_TRUE(Get(client, first.BaseUrl() + "/a"));
    ASSERT_TRUE(Get(client, first.BaseUrl() + "/b"));
    ASSERT_TRUE(Get(client, first.BaseUrl() + "/c"));
    EXPECT_EQ(first.Connections(), 1);

    ASSERT_TRUE(Get(client, second.BaseUrl() + "/a"));  // another port
    EXPECT_EQ(second.Connections(), 1);
    EXPECT_EQ(client.ResponseBody, "2");
    ASSERT_TRUE(Get(client, first.BaseUrl() + "/d"));  // and back: the old connection is gone
    EXPECT_EQ(first.Connections(), 2);
}

// Reuse compares host names by exact spelling. "localhost" twice shares one connection, while
// "LOCALHOST" opens another, and the Host header keeps the URL's spelling.
TEST(HttpConnections, HostNamesDifferingInLetterCaseDoNotShareAConnection) {
    ScriptServer server([](const Request&) { return KeepAlive("x"); });
    const std::string port = std::to_string(server.Port());
    THttpCli client;
    ASSERT_TRUE(Get(client, "http://localhost:" + port + "/a"));
    ASSERT_TRUE(Get(client, "http://localhost:" + port + "/b"));
    ASSERT_TRUE(Get(client, "http://LOCALHOST:" + port + "/c"));
    EXPECT_EQ(server.Connections(), 2);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].Header("Host"), "LOCALHOST");
}

// Without a Connection header the connection is not reused, so two GETs make two connections.
TEST(HttpConnections, AnswerWithoutConnectionHeaderClosesTheConnection) {
    ScriptServer server([](const Request&) { return Reply{Answer("200 OK", "", "body")}; });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/a"));
    EXPECT_EQ(client.ResponseBody, "body");
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/b"));
    EXPECT_EQ(server.Connections(), 2);
}

// The Host header carries only the host, never ":port".
TEST(HttpConnections, PortTextIsHonouredAndLeftOutOfTheHostHeader) {
    // The port of the system's choice is never 80, so only the URL's port
    // text can lead the client there.
    ScriptServer server([](const Request&) { return KeepAlive("this port"); });
    ASSERT_TRUE(server.Listening());
    THttpCli client;
    ASSERT_TRUE(Get(client, "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"));
    EXPECT_EQ(client.ResponseBody, "this port");
    EXPECT_EQ(server.Requests().at(0).Header("Host"), "127.0.0.1");
}

// The scheme is not checked. An ftp URL goes out as a plain HTTP GET of its path to the URL's host
// and port.
TEST(HttpConnections, AnyOtherSchemeIsFetchedWithPlainHttp) {
    ScriptServer server([](const Request&) { return KeepAlive("plain"); });
    THttpCli client;
    ASSERT_TRUE(Get(client, "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/file.txt"));
    EXPECT_EQ(client.ResponseBody, "plain");
    EXPECT_EQ(server.Requests().at(0).line, "GET /file.txt HTTP/1.1");
}

// Four failures follow an earlier success. They are a port whose server has just been destroyed,
// port text that is not a number, a port above 65535, and a name in the reserved .invalid domain.
// Each gives false and clears the status, headers and body left from the success.
TEST(HttpConnections, NoConnectionGivesFalseAndEmptiesTheAnswer) {
    ScriptServer server([](const Request&) { return KeepAlive("earlier"); });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/a"));
    ASSERT_EQ(client.ResponseBody, "earlier");

    int closedPort;
    {
        ScriptServer gone;
        closedPort = gone.Port();
    }
    const std::vector<std::string> unreachable = {
        "http://127.0.0.1:" + std::to_string(closedPort) + "/refused",
        "http://127.0.0.1:8o/not-a-port",
        "http://127.0.0.1:70000/port-too-large",
        "http://no-such-host.invalid/x",
    };
    for (const std::string& url : unreachable) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Get(client, url));
        EXPECT_EQ(client.StatusLine, "");
        EXPECT_EQ(client.ResponseHeaders.Count(), 0);
        EXPECT_EQ(client.ResponseBody, "");
    }
    // The client recovers for the next reachable server.
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/b"));
    // The same server answers again, so the "earlier" body here is freshly read after the failures
    // had cleared it.
    EXPECT_EQ(client.ResponseBody, "earlier");
}

// One answer, then a follow-up request: was the connection kept?
struct FramingCase {
    const char* name;
    std::string answer;  // everything the server sends for the first request
    bool serverCloses;   // the server hangs up after sending it
    std::string body;    // the body the client must read
    bool kept;           // the follow-up request goes over the same connection
};

// For each case a fresh server answers "/first" with the scripted bytes and "/next" with a
// kept-alive "next". The client must read exactly the expected body and keep or close the
// connection as stated.
TEST(HttpFraming, EachRuleReadsTheRightBodyAndKeepsOrClosesTheConnection) {
    // Twenty-six bytes is 0x1a, so "1a" and "1A" each announce exactly one alphabet.
    const std::string a26 = "abcdefghijklmnopqrstuvwxyz";
    // The rules pinned here are these. A chunk extension or a trailer stops reading after the data
    // so far and closes. A chunk size of 0x80000000 or more is not read. Content-Length wins over
    // chunked. An unframed body runs to the server's close, even under keep-alive. A Connection
    // value with a comma gives no body and is kept only with keep-alive. A negative length reads
    // nothing but keeps. A length with trailing letters reads nothing and closes.
    const std::vector<FramingCase> cases = {
        {"chunk sizes in either case", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n"
                                       "1a\r\n" + a26 + "\r\n1A\r\n" + a26 + "\r\n0\r\n\r\n",
         false, a26 + a26, true},
        {"chunk extension ends the body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n"
                                          "3\r\nabc\r\n1a;x=1\r\n" + a26 + "\r\n0\r\n\r\n",
         false, "abc", false},
        {"trailer after the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nConnection: keep-alive\r\n\r\n"
                                         "2\r\nhi\r\n0\r\nX-Trailer: 1\r\n\r\n",
         false, "hi", false},
        {"chunk of 2 GB or more", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n"
                                  "2\r\nok\r\n80000000\r\nxyz",
         false, "ok", false},
        {"Content-Length beats chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n"
                                         "Connection: Keep-Alive\r\n\r\nhello",
         false, "hello", true},
        {"read to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", true, "until the end", false},
        {"read to the close, no Connection", "HTTP/1.1 200 OK\r\n\r\nraw", true, "raw", false},
        {"read to the close although keep-alive", "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\nto the end", true,
         "to the end", false},
        {"comma with keep: no body, kept", "HTTP/1.1 200 OK\r\nConnection: Keep-Alive, TE\r\n\r\n", false, "", true},
        {"comma without keep: no body, closed", "HTTP/1.1 200 OK\r\nConnection: close, TE\r\n\r\n", false, "", false},
        {"negative Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: keep-alive\r\n\r\n", false, "",
         true},
        {"Content-Length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\nConnection: keep-alive\r\n\r\nxyz",
         false, "", false},
        {"404 with its page", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: keep-alive\r\n\r\nnot found", false,
         "not found", true},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server([&](const Request& r) {
            if (r.Path() == "/next") return KeepAlive("next");
            return Reply{c.answer, c.serverCloses};
        });
        THttpCli client;
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
        EXPECT_EQ(client.ResponseBody, c.body);
        // A connection not kept is ended at once, not left for the next
        // request to find broken.
        EXPECT_EQ(HoldsTheAnswersConnection(client), c.kept);
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/next"));
        EXPECT_EQ(client.ResponseBody, "next");
        // A kept connection carries "/next" too, giving one connection in all. Otherwise the
        // server sees two.
        EXPECT_EQ(server.Connections(), c.kept ? 1 : 2);
    }
}

TEST(HttpFraming, ReadingToTheCloseFirstEndsOurSendingSide) {
    // This server finishes its answer only once the client has said that it
    // sends nothing more; a client that waits without saying so gets the
    // first part only, at the end of its own time limit.
    ShortLimits limits(5000, 1000);
    // AfterFin sends "head-" and holds "after-fin" until the client shuts down its sending side.
    // With the 1000 ms I/O limit, only "head-after-fin" shows that the shutdown came before the
    // wait.
    ScriptServer server([](const Request&) { return Reply::AfterFin("HTTP/1.1 200 OK\r\n\r\nhead-", "after-fin"); });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseBody, "head-after-fin");
}

// After a "Content-Length: 6"-framed "ok", further bytes come on the kept connection, either in
// the same arrival or 50 ms later. They must never be read as the answer to "/next". The client
// ends that connection, and "/next" goes over a second one.
TEST(HttpConnections, BytesBeyondACountedBodyAreNoAnswerAndEndTheConnection) {
    const std::string forged = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: keep-alive\r\n\r\nforged";
    const std::string answer = Answer("200 OK", "Connection: keep-alive\r\n", "ok");
    struct Case {
        const char* name;
        Reply first;
    };
    const std::vector<Case> cases = {
        {"in the same arrival", Reply{answer + forged}},
        {"arriving after the answer", Reply::Later(answer, forged, 50, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server([&](const Request& r) { return r.Path() == "/first" ? c.first : KeepAlive("next"); });
        THttpCli client;
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
        EXPECT_EQ(client.ResponseBody, "ok");
        // The 300 ms pause lets the late bytes arrive before the second request, when they could
        // be mistaken for its answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // late bytes are in by now
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/next"));
        EXPECT_EQ(client.ResponseBody, "next");
        EXPECT_EQ(server.Connections(), 2);
    }
}

// The server reads the second request of its first connection and hangs up
// without a word, as a server does that ends an idle connection just as a
// request comes in.
Reply HangUpOnSecondRequestOfFirstConnection(const Request& r) {
    // Reply("", true) sends nothing and closes. Connection 1 therefore serves only "/first", and
    // later connections answer with their own number.
    if (r.connection == 1 && r.Path() != "/first") return Reply("", true);
    return KeepAlive("answer on connection " + std::to_string(r.connection));
}

// The GET to "/again" meets a kept connection closed without any answer. It is sent once more,
// byte for byte, on connection 2, which answers it, so the server sees three requests.
TEST(HttpConnections, GetOnAKeptConnectionClosedBeforeAnyAnswerGoesOutOnceMoreOnANewOne) {
    ScriptServer server(HangUpOnSecondRequestOfFirstConnection);
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/again"));
    EXPECT_EQ(client.StatusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(client.ResponseBody, "answer on connection 2");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].raw, requests[2].raw);  // the same request, sent again
    EXPECT_EQ(requests[2].connection, 2);
}

// Under the same hang-up a POST is not repeated. PostForm gives false with an empty status line,
// and the server sees just "/first" and the one POST, on its single connection.
TEST(HttpConnections, PostIsNeverSentTwice) {
    ScriptServer server(HangUpOnSecondRequestOfFirstConnection);
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
    TMime form("0123456789ab");
    form.AddField("send", "1");
    form.Finish();
    client.Url = server.BaseUrl() + "/upload";
    EXPECT_FALSE(client.PostForm(form));
    EXPECT_EQ(client.StatusLine, "");
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Connections(), 1);
}

// A resend happens only on a kept connection that closes silently. A new connection closed at once
// fails after one request. A kept connection on which the server hangs fails when the 300 ms I/O
// limit runs out, also without a second request.
TEST(HttpConnections, GetIsNotSentAgainOnANewConnectionNorAfterSilence) {
    ShortLimits limits(5000, 300);
    {
        SCOPED_TRACE("a new connection closed without an answer");
        ScriptServer server([](const Request&) { return Reply("", true); });
        THttpCli client;
        EXPECT_FALSE(Get(client, server.BaseUrl() + "/"));
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    {
        SCOPED_TRACE("a kept connection on which the server stays silent");
        ScriptServer server([](const Request& r) { return r.Path() == "/first" ? KeepAlive("") : Reply::Hang(""); });
        THttpCli client;
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/first"));
        EXPECT_FALSE(Get(client, server.BaseUrl() + "/silent"));
        EXPECT_EQ(server.Requests().size(), 2u);
    }
}

// The other thread polls every millisecond, for up to 10 s, until the silent server holds the
// request, then calls Cancel. The GET must return false within 1 s, well under the 5000 ms I/O
// limit. The client then stays cancelled: the next GET fails without opening any connection to the
// fine server.
TEST(HttpCancel, CancelEndsTheWaitAtOnceAndFailsEveryLaterRequest) {
    ShortLimits limits(5000, 5000);
    ScriptServer silent([](const Request&) { return Reply::Hang(""); });
    ScriptServer fine([](const Request&) { return KeepAlive("fine"); });
    THttpCli client;
    std::thread other([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (silent.Requests().empty() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Get(client, silent.BaseUrl() + "/"));
    const auto waited = std::chrono::steady_clock::now() - start;
    other.join();
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_FALSE(Get(client, fine.BaseUrl() + "/"));
    EXPECT_EQ(fine.Connections(), 0);
}

// Header lookup ignores letter case ("location"), and leading blanks of a value are trimmed from "
// spaced". The 302 is reported as it came.
TEST(HttpFraming, StatusLineAndHeadersDescribeTheAnswer) {
    ScriptServer server([](const Request&) {
        return Reply{"HTTP/1.1 302 Found\r\nLocation: /r/1\r\nX-Odd:   spaced\r\nContent-Length: 0\r\n\r\n"};
    });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.StatusLine, "HTTP/1.1 302 Found");
    EXPECT_EQ(client.ResponseHeaders.Get("location"), "/r/1");
    EXPECT_EQ(client.ResponseHeaders.Get("X-Odd"), "spaced");
    EXPECT_EQ(server.Requests().size(), 1u);  // a redirection is not followed
}

// SetHandler replaces the first handler before any request is made, so only the second one ever
// answers. "set-cookie" in lower case is honoured too. "SID=new" replaces "sid=abc" in first
// place, giving "SID=new; lang=de" on the fourth request.
TEST(HttpCookies, EverySetCookieIsKeptAndALaterOneReplacesItsValueInPlace) {
    int answer = 0;
    ScriptServer server([&](const Request&) {
        ++answer;
        if (answer == 1) return KeepAlive("");
        return Reply{Answer("200 OK", "Connection: keep-alive\r\nSet-Cookie: b=9\r\n", "")};
    });
    server.SetHandler([&](const Request& r) {
        if (r.Path() == "/one")
            return Reply{Answer("200 OK", "Connection: keep-alive\r\nSet-Cookie: sid=abc; path=/\r\nset-cookie: lang=de\r\n", "")};
        if (r.Path() == "/two") return Reply{Answer("200 OK", "Connection: keep-alive\r\nSet-Cookie: SID=new\r\n", "")};
        return KeepAlive("");
    });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/one"));
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/check1"));
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/two"));
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/check2"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_EQ(requests[1].Header("Cookie"), "sid=abc; lang=de");
    EXPECT_EQ(requests[3].Header("Cookie"), "SID=new; lang=de");
}

// Hostile servers: each request ends, memory stays bounded, and the client
// connects anew for the next request.
class HttpHostile : public ::testing::Test {
protected:
    // Generous enough that a busy machine never trips them: these answers
    // must end by the client's own limits.
    ShortLimits limits{5000, 5000};

    // After any hostile answer the client must still work.
    void ExpectRecovers(THttpCli& client) {
        // A fresh server on its own port, so recovery means connecting anew and reading a whole
        // answer.
        ScriptServer fine([](const Request&) { return KeepAlive("fine"); });
        ASSERT_TRUE(Get(client, fine.BaseUrl() + "/"));
        EXPECT_EQ(client.ResponseBody, "fine");
    }
};

// GetUrl still gives true. The header line before the endless one is kept and its cookie stored,
// and the body stays empty.
TEST_F(HttpHostile, EndlessHeaderLineIsCutAtItsLimit) {
    ScriptServer server([](const Request&) {
        return Reply::Endless("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Long: ", std::string(4096, 'a'));
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.StatusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(client.ResponseHeaders.Count(), 1);  // the line before the endless one
    EXPECT_EQ(client.Cookies.Get("a"), "1");
    EXPECT_EQ(client.ResponseBody, "");
    ExpectRecovers(client);
}

// Each line "X-Header: some value\r\n" is 22 bytes, so MaxHeaderBlockBytes / 22 bounds how many
// headers fit in the block. More than 1000 must have been read before the cut.
TEST_F(HttpHostile, EndlessHeaderBlockIsCutAtItsLimit) {
    ScriptServer server([](const Request&) {
        return Reply::Endless("HTTP/1.1 200 OK\r\n", "X-Header: some value\r\n");
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_GT(client.ResponseHeaders.Count(), 1000);
    EXPECT_LE(client.ResponseHeaders.Count(), static_cast<int>(MaxHeaderBlockBytes / 22));
    ExpectRecovers(client);
}

// Two endless bodies are tried. One sends chunks of 0x10000 bytes and the other reads to a close
// that never comes. Both stop at exactly MaxBodyBytes with GetUrl giving true, and the client then
// recovers.
TEST_F(HttpHostile, EndlessBodyStopsAtTheBodyLimit) {
    ScriptServer server([](const Request&) {
        return Reply::Endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                             "10000\r\n" + std::string(0x10000, 'b') + "\r\n");
    });
    ScriptServer toClose([](const Request&) {
        return Reply::Endless("HTTP/1.1 200 OK\r\n\r\n", std::string(65536, 'c'));
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseBody.size(), static_cast<size_t>(MaxBodyBytes));
    EXPECT_TRUE(Get(client, toClose.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseBody.size(), static_cast<size_t>(MaxBodyBytes));
    ExpectRecovers(client);
}

// A Content-Length of 99999999999, beyond 32 bits, does not raise the limit. The body stops at
// MaxBodyBytes.
TEST_F(HttpHostile, ContentLengthBeyondTheBodyLimitIsCutAtTheLimit) {
    ScriptServer server([](const Request&) {
        return Reply::Endless("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 99999999999\r\n\r\n",
                             std::string(65536, 'd'));
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseBody.size(), static_cast<size_t>(MaxBodyBytes));
    ExpectRecovers(client);
}

// With a 300 ms I/O limit, a server that never answers yields false and an empty status line.
TEST_F(HttpHostile, ServerThatNeverAnswersGivesFalse) {
    ShortLimits shortWait(2000, 300);
    ScriptServer server([](const Request&) { return Reply::Hang(""); });
    THttpCli client;
    EXPECT_FALSE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.StatusLine, "");
    ExpectRecovers(client);
}

TEST_F(HttpHostile, TimeOutInsideTheHeaderBlockReadsNoBody) {
    // The rest comes after the client's wait has run out: a client that
    // still waits for a body takes it for one.
    ShortLimits shortWait(2000, 400);
    // The first part arrives at once and the rest 600 ms later, after the 400 ms wait has ended.
    // Only X-A is counted, and the late bytes become neither headers nor body.
    ScriptServer server([](const Request&) {
        return Reply::Later("HTTP/1.1 200 OK\r\nX-A: 1\r\n", "X-B: 2\r\n\r\nlate body", 600, true);
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseHeaders.Count(), 1);
    EXPECT_EQ(client.ResponseBody, "");
    ExpectRecovers(client);
}

// 2147483648 is one past the largest 32-bit signed value. The hang-up after "abc" ends the read
// with those three bytes kept and GetUrl giving true.
TEST_F(HttpHostile, HugeContentLengthThenHangUpKeepsWhatArrived) {
    ScriptServer server([](const Request&) {
        return Reply{"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2147483648\r\n\r\nabc", true};
    });
    THttpCli client;
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.ResponseBody, "abc");
    ExpectRecovers(client);
}

TEST_F(HttpHostile, SlowDripEndsAtTheRequestTimeLimit) {
    // Every byte arrives well within the socket's own limit, so only the
    // limit of the whole request can end this.
    ScriptServer server([](const Request&) {
        // One "z" every 20 ms, far inside the 5000 ms I/O limit, toward a length of 1000000 that
        // is never reached.
        return Reply::Endless("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "z", 20);
    });
    THttpCli client;
    client.RequestTimeLimitMs = 5500;  // reads may start for 0.5 s
    // GetUrl still gives true, with whatever arrived before the whole request's time ran out.
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_GT(client.ResponseBody.size(), 0u);
    EXPECT_LT(client.ResponseBody.size(), 1000u);  // about 25 bytes at one per 20 ms
    ExpectRecovers(client);
}

}  // namespace
