// The HTTP client against scripted servers on 127.0.0.1: the request bytes,
// connection reuse, every framing rule of the answer, cookies, and servers
// that misbehave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/http_cli.h"
#include "support/test_paths.h"
#include "tests/client/script_server.h"

namespace {

using testserver::Answer;
using testserver::Reply;
using testserver::Request;
using testserver::ScriptServer;

const std::string UserAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)\r\n";

// Shortens the socket limits for one test and restores them afterwards.
class ShortLimits {
public:
    ShortLimits(int connectMs, int ioMs) : saved_(SockLimits()) {
        SockLimits().ConnectMs = connectMs;
        SockLimits().IoMs = ioMs;
    }
    ~ShortLimits() { SockLimits() = saved_; }

private:
    SockTimeouts saved_;
};

bool Get(THttpCli& client, const std::string& url) {
    client.Url = url;
    return client.GetUrl();
}

Reply KeepAlive(const std::string& body) { return {Answer("200 OK", "Connection: Keep-Alive\r\n", body)}; }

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
    testsupport::TempDir dir;
    const std::string photo = std::string("\xFF\xD8\0\r\n--x\xFF\xD9", 9);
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
    const std::string expected =
        "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + UserAgentLine +
        "Referer: http://before/x\r\n"
        "Content-Type: multipart/form-data; boundary=---------------------------0123456789ab\r\n"
        "Cache-Control: no-cache\r\n"
        "Content-Length: " + std::to_string(form.Body.size()) + "\r\n\r\n" + form.Body;
    EXPECT_EQ(requests[0].raw, expected);
    EXPECT_EQ(requests[0].body, form.Body);
    EXPECT_NE(form.Body.find(photo), std::string::npos);
}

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

TEST(HttpConnections, AnswerWithoutConnectionHeaderClosesTheConnection) {
    ScriptServer server([](const Request&) { return Reply{Answer("200 OK", "", "body")}; });
    THttpCli client;
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/a"));
    EXPECT_EQ(client.ResponseBody, "body");
    ASSERT_TRUE(Get(client, server.BaseUrl() + "/b"));
    EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpConnections, PortTextIsHonouredAndLeftOutOfTheHostHeader) {
    ScriptServer server([](const Request&) { return KeepAlive("8080"); }, 8080);
    if (!server.Listening()) GTEST_SKIP() << "port 8080 is taken on this machine";
    THttpCli client;
    ASSERT_TRUE(Get(client, "http://127.0.0.1:8080/p"));
    EXPECT_EQ(client.ResponseBody, "8080");
    EXPECT_EQ(server.Requests().at(0).Header("Host"), "127.0.0.1");
}

TEST(HttpConnections, AnyOtherSchemeIsFetchedWithPlainHttp) {
    ScriptServer server([](const Request&) { return KeepAlive("plain"); });
    THttpCli client;
    ASSERT_TRUE(Get(client, "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/file.txt"));
    EXPECT_EQ(client.ResponseBody, "plain");
    EXPECT_EQ(server.Requests().at(0).line, "GET /file.txt HTTP/1.1");
}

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

TEST(HttpFraming, EachRuleReadsTheRightBodyAndKeepsOrClosesTheConnection) {
    const std::string a26 = "abcdefghijklmnopqrstuvwxyz";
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
        ASSERT_TRUE(Get(client, server.BaseUrl() + "/next"));
        EXPECT_EQ(client.ResponseBody, "next");
        EXPECT_EQ(server.Connections(), c.kept ? 1 : 2);
    }
}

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
        ScriptServer fine([](const Request&) { return KeepAlive("fine"); });
        ASSERT_TRUE(Get(client, fine.BaseUrl() + "/"));
        EXPECT_EQ(client.ResponseBody, "fine");
    }
};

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

TEST_F(HttpHostile, ServerThatNeverAnswersGivesFalse) {
    ShortLimits shortWait(2000, 300);
    ScriptServer server([](const Request&) { return Reply::Hang(""); });
    THttpCli client;
    EXPECT_FALSE(Get(client, server.BaseUrl() + "/"));
    EXPECT_EQ(client.StatusLine, "");
    ExpectRecovers(client);
}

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
        return Reply::Endless("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "z", 20);
    });
    THttpCli client;
    client.RequestTimeLimitMs = 5500;  // reads may start for 0.5 s
    EXPECT_TRUE(Get(client, server.BaseUrl() + "/"));
    EXPECT_GT(client.ResponseBody.size(), 0u);
    EXPECT_LT(client.ResponseBody.size(), 1000u);  // about 25 bytes at one per 20 ms
    ExpectRecovers(client);
}

}  // namespace
