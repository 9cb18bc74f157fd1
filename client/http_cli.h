#pragma once
// A small HTTP/1.1 client for one server at a time: GET of a URL and POST of
// a multipart form, one kept connection reused for the same host and port,
// every cookie kept and sent back, bodies framed by Content-Length, chunked
// coding or the end of the connection. Status codes are never examined and
// redirections are not followed. No call throws: a request gives true when an
// answer arrived and leaves it in the answer fields.
//
// Limits against broken or hostile servers: a header line over
// MaxHeaderLineBytes, a header block over MaxHeaderBlockBytes or a body over
// MaxBodyBytes ends the reading; such an answer counts as cut short (what was
// read is kept, the connection is closed). No read and no block of the
// request's sending starts once the request's time limit, less one socket
// wait, has passed, so with the socket limits of TSock a whole request ends
// within RequestTimeLimitMs whatever the server does.
//
// Line breaks never travel from an answer into a request: a Set-Cookie value
// holding one is dropped, a Url holding one is not requested and a Referer
// holding one is not sent. A kept connection is used again only while no
// unread byte waits on it. A GET that finds its kept connection closed by the
// server before any byte of the answer arrived goes out once more on a new
// connection; a POST never does.
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "client/cookie_list.h"
#include "client/header_list.h"
#include "netutil/tsock.h"
#include "netutil/tmime.h"

inline constexpr std::size_t MaxHeaderLineBytes = 64 * 1024;
inline constexpr std::size_t MaxHeaderBlockBytes = 256 * 1024;
inline constexpr std::int64_t MaxBodyBytes = 64 * 1024 * 1024;
inline constexpr int DefaultRequestTimeLimitMs = 120000;

// The User-Agent every request carries.
inline constexpr const char* HttpUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)";

struct THttpCli {
    std::string RequestLine;     // of the last request, without its line end
    HeaderList RequestHeaders;   // of the last request
    std::string StatusLine;      // first line of the last answer
    HeaderList ResponseHeaders;  // header lines of the last answer
    std::string ResponseBody;    // body of the last answer, bytes as received
    CookieList Cookies;          // every cookie set since creation
    HeaderList DefaultHeaders;   // Accept and User-Agent, copied into every request
    std::string Url;             // of the next request, set by the caller
    std::string ConnectedHost;   // host the current connection was made to
    std::int32_t ConnectedPort = 80;
    std::string Referer;         // sent when not empty, set by the caller
    TSock Sock;

    // Whole-request time limit (tests shorten it).
    int RequestTimeLimitMs = DefaultRequestTimeLimitMs;
    // Raised by Cancel; Sock watches it.
    SockInterrupt Interrupt;

    THttpCli();
    THttpCli(const THttpCli&) = delete;
    THttpCli& operator=(const THttpCli&) = delete;

    // GET of Url; true when an answer arrived.
    bool GetUrl();
    // POST of the finished form to Url; true when an answer arrived.
    bool PostForm(const TMime& form);
    // Any thread: ends the request in flight at once and fails every later
    // one without touching the network. For good: the client is done.
    void Cancel();

    // The steps of a request, usable on their own (an answer can be read from
    // any connected Sock).
    void BuildRequestHeaders();
    bool OpenConnection(const std::string& host, std::int32_t port);
    bool ReadResponse();
    void ReadHeaderBlock(HeaderList& list);
    std::string ReadChunkedBody();
    std::string ReadBodyToClose();

private:
    bool Request(const char* method, const TMime* form);
    // Sends the whole request; false when its time ran out first. A failed
    // send is not reported here: it shows as a missing answer.
    bool SendRequest(std::string_view wire);
    // Reads one line like TSock::ReadLine, giving up past MaxHeaderLineBytes
    // or the deadline; false then.
    bool ReadBoundedLine(std::string& line);
    // True once no further read may start.
    bool PastDeadline() const;
    // One arrival of at most `most` bytes appended to out; 0 at the end of
    // the stream, on failure or past the deadline.
    std::int64_t ReadSome(std::string& out, std::int64_t most);
    // The chunks of a chunked body, appended to body.
    void ReadChunks(std::string& body);
    // Up to count bytes appended to body, never past MaxBodyBytes; gives the
    // number read.
    std::int64_t ReadCounted(std::string& body, std::int64_t count);
    // Ends the connection so that the next request connects anew.
    void DropConnection();
    // Whether a GET whose answer failed on a kept connection goes out again.
    bool WorthSendingAgain() const;

    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool cutShort_ = false;  // the answer being read hit a limit
    bool reused_ = false;    // the last OpenConnection kept the connection it had
    std::size_t lineBytes_ = 0;  // bytes the last ReadBoundedLine consumed, line end included
    bool answerBegan_ = false;   // a byte of the answer being read arrived
    std::string scratch_;    // receive buffer, allocated on first use
};
