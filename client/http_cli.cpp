#include "client/http_cli.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "netutil/helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Largest single receive into the body; the block that a chunk or an exact
// body is read in, so the time limit is looked at between arrivals.
constexpr std::size_t ReceiveBlockBytes = 256 * 1024;
// The request goes out in blocks of this size.
constexpr std::size_t SendBlockBytes = 256 * 1024;
// Reading to the end of the connection goes in blocks of this size.
constexpr std::int64_t ToCloseBlockBytes = 1024;
// Chunk sizes from 80000000 hexadecimal on are refused.
constexpr std::int64_t MaxChunkSize = 0x7FFFFFFF;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A signed decimal number ("-5", "+7", "42"); false for anything else,
// including a value beyond 64 bits.
bool ParseDecimal(const std::string& text, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        int digit = text[i] - '0';
        if (v > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = negative ? -v : v;
    return true;
}

// A port: decimal digits only, 0 to 65535.
bool ParsePort(const std::string& text, std::int32_t& port) {
    if (text.empty() || text.size() > 5) return false;
    std::int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return false;
    port = v;
    return true;
}

// A chunk size line: hexadecimal digits in either case and nothing else.
bool ParseChunkSize(const std::string& line, std::int64_t& size) {
    if (line.empty()) return false;
    std::int64_t v = 0;
    for (char c : line) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        v = v * 16 + digit;
        if (v > MaxChunkSize) return false;
    }
    size = v;
    return true;
}

// Makes room for `needed` bytes in a body, doubling the capacity as it grows.
// A large buffer is backed by huge pages where the kernel allows it (before
// the old bytes move in), so that holding a 64 MiB body costs a few dozen
// page faults rather than thousands.
void ReserveBody(std::string& body, std::size_t needed) {
    if (needed <= body.capacity()) return;
    constexpr std::size_t HugePage = 2 * 1024 * 1024;
    std::string bigger;
    bigger.reserve(std::max(needed, body.capacity() * 2));
    if (bigger.capacity() >= 2 * HugePage) {
        const auto begin = reinterpret_cast<std::uintptr_t>(bigger.data());
        const std::uintptr_t first = (begin + HugePage - 1) & ~(std::uintptr_t{HugePage} - 1);
        const std::uintptr_t last = (begin + bigger.capacity()) & ~(std::uintptr_t{HugePage} - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    bigger.append(body);
    body.swap(bigger);
}

}  // namespace

THttpCli::THttpCli() {
    DefaultHeaders.Add("Accept", "*/*");
    DefaultHeaders.Add("User-Agent", HttpUserAgent);
    Sock.Interrupt = &Interrupt;
    Sock.Open();
}

void THttpCli::Cancel() { Interrupt.Raise(); }

bool THttpCli::GetUrl() { return Request("GET", nullptr); }

bool THttpCli::PostForm(const TMime& form) { return Request("POST", &form); }

bool THttpCli::Request(const char* method, const TMime* form) {
    StatusLine.clear();
    ResponseHeaders.Clear();
    ResponseBody.clear();
    // A line break would end the request line early and let the rest pass
    // for a header of ours.
    if (Interrupt.Raised() || HasLineBreak(Url)) return false;

    // No read starts later than one socket wait before the limit, so the
    // last read still ends within it.
    const int ioMs = SockLimits().IoMs;
    const int readBudgetMs = RequestTimeLimitMs > ioMs ? RequestTimeLimitMs - ioMs : RequestTimeLimitMs;
    deadline_ = Clock::now() + std::chrono::milliseconds(readBudgetMs);

    const UrlParts url = SplitUrl(Url);
    std::int32_t port = 0;
    if (!ParsePort(url.Port.empty() ? std::string("80") : url.Port, port)) return false;
    if (!OpenConnection(url.Host, port)) return false;

    RequestLine = std::string(method) + " " + url.Path + " HTTP/1.1";
    BuildRequestHeaders();
    if (form) {
        RequestHeaders.Add("Content-Type",
                           "multipart/form-data; boundary=---------------------------" + form->BoundaryTail);
        RequestHeaders.Add("Cache-Control", "no-cache");
        RequestHeaders.Add("Content-Length", std::to_string(form->Body.size()));
    }
    // The head goes out together with the start of a form's body, so that it
    // never travels in a small segment of its own; the rest of the body is
    // sent from the form itself, not from a copy.
    std::string head = RequestLine + "\r\n" + RequestHeaders.HeaderText() + "\r\n";
    const std::string_view body = form ? std::string_view(form->Body) : std::string_view();
    const std::string_view bodyStart = body.substr(0, SendBlockBytes);
    head += bodyStart;
    if (!SendRequest(head) || !SendRequest(body.substr(bodyStart.size()))) {
        DropConnection();
        deadline_ = Clock::time_point::max();
        return false;
    }
    if (form) head = std::string();  // a GET may have to go out again

    bool answered = ReadResponse();
    if (!answered && !form && WorthSendingAgain()) {
        DropConnection();
        if (OpenConnection(url.Host, port)) {
            if (SendRequest(head)) answered = ReadResponse();
            else DropConnection();
        }
    }
    if (!answered) {
        StatusLine.clear();
        ResponseHeaders.Clear();
        ResponseBody.clear();
    }
    deadline_ = Clock::time_point::max();
    return answered;
}

void THttpCli::BuildRequestHeaders() {
    const UrlParts url = SplitUrl(Url);
    RequestHeaders.Clear();
    RequestHeaders.Add("Host", url.Host);
    RequestHeaders.AddAll(DefaultHeaders);
    if (!Referer.empty() && !HasLineBreak(Referer)) RequestHeaders.Add("Referer", Referer);
    if (Cookies.Count() > 0) RequestHeaders.Add("Cookie", Cookies.CookieText());
}

bool THttpCli::OpenConnection(const std::string& host, std::int32_t port) {
    // Between answers a kept connection is silent: a byte waiting on it now
    // answers no request of ours.
    reused_ = host == ConnectedHost && port == ConnectedPort && Sock.Handle != 0 && !Sock.IsBroken() &&
              Sock.PendingSize() == 0 && Sock.Available() == 0;
    if (reused_) return true;
    Sock.Close();
    ConnectedHost = host;
    ConnectedPort = port;
    Sock.Open();
    if (!Sock.Bind(0, 0)) return false;
    const std::uint32_t address = ResolveHost(host);
    if (address == 0) return false;
    return Sock.Connect(address, static_cast<std::uint16_t>(port));
}

bool THttpCli::SendRequest(std::string_view wire) {
    // In blocks, so that a server that reads ever so slowly cannot hold the
    // request past its time limit.
    for (std::size_t done = 0; done < wire.size();) {
        if (PastDeadline()) return false;
        const std::size_t block = std::min(wire.size() - done, SendBlockBytes);
        if (Sock.Send(wire.data() + done, block) != static_cast<std::int64_t>(block)) return true;
        done += block;
    }
    return true;
}

bool THttpCli::PastDeadline() const { return Clock::now() >= deadline_; }

bool THttpCli::WorthSendingAgain() const {
    // The server closed the idle connection just as the request went out.
    // A silent server or our own cancelling is no reason to try again.
    return reused_ && !answerBegan_ && Sock.LastError != ETIMEDOUT && Sock.LastError != ECANCELED &&
           !PastDeadline();
}

void THttpCli::DropConnection() {
    Sock.ShutdownSend();
    Sock.ShutdownBoth();
    Sock.Reopen();
}

bool THttpCli::ReadBoundedLine(std::string& line) {
    line.clear();
    lineBytes_ = 0;
    bool crSeen = false;
    for (;;) {
        if (Sock.PendingSize() == 0 && PastDeadline()) {
            cutShort_ = true;
            return false;
        }
        char c;
        if (!Sock.ReadByte(c)) return true;  // the end of the stream ends the line
        ++lineBytes_;
        if (c == '\n') return true;
        if (c == '\r' && !crSeen) {
            crSeen = true;
            continue;
        }
        if (line.size() >= MaxHeaderLineBytes) {
            cutShort_ = true;
            return false;
        }
        line.push_back(c);
    }
}

void THttpCli::ReadHeaderBlock(HeaderList& list) {
    list.Clear();
    std::size_t blockBytes = 0;
    std::string line;
    for (;;) {
        if (!ReadBoundedLine(line)) return;
        blockBytes += line.size() + 2;
        if (blockBytes > MaxHeaderBlockBytes) {
            cutShort_ = true;
            return;
        }
        list.ParseHeaderLine(line);
        if (line.empty() || Sock.LastError != 0) return;
    }
}

bool THttpCli::ReadResponse() {
    cutShort_ = false;
    std::string status;
    const bool lineRead = ReadBoundedLine(status);
    answerBegan_ = lineBytes_ > 0;
    if (!lineRead || status.empty()) {
        if (cutShort_) DropConnection();
        return false;
    }
    StatusLine = status;

    ReadHeaderBlock(ResponseHeaders);
    std::vector<std::string> setCookies;
    ResponseHeaders.GetAll("Set-Cookie", setCookies);
    for (const std::string& value : setCookies) Cookies.ParseCookie(value);
    // A header block that ended in a failure (a time-out among others) has
    // no body to follow: waiting for one would only cost another wait.
    if (cutShort_ || Sock.LastError != 0) {
        DropConnection();
        return true;
    }

    enum class Framing { None, ToClose, Chunked, Exact };
    const std::string te = Lower(ResponseHeaders.Get("Transfer-Encoding"));
    const std::string conn = Lower(ResponseHeaders.Get("Connection"));
    Framing mode = Contains(te, "chunked") ? Framing::Chunked : Framing::ToClose;
    bool keep = Contains(conn, "keep");
    if (mode == Framing::ToClose && Contains(conn, ",")) mode = Framing::None;
    std::int64_t length = 0;
    const std::string contentLength = ResponseHeaders.Get("Content-Length");
    if (!contentLength.empty()) {
        if (!ParseDecimal(contentLength, length)) {
            // Not a length at all: the body cannot be framed.
            DropConnection();
            return true;
        }
        mode = Framing::Exact;
    }
    if (mode == Framing::ToClose) keep = false;

    switch (mode) {
    case Framing::None:
        break;
    case Framing::ToClose:
        Sock.ShutdownSend();
        ResponseBody = ReadBodyToClose();
        break;
    case Framing::Chunked:
        ResponseBody = ReadChunkedBody();
        break;
    case Framing::Exact:
        if (length > 0) ReadCounted(ResponseBody, length);
        break;
    }

    // Bytes beyond a counted body are no answer to anything we sent.
    if (!keep || cutShort_ || (mode == Framing::Exact && Sock.PendingSize() > 0)) DropConnection();
    return true;
}

std::int64_t THttpCli::ReadSome(std::string& out, std::int64_t most) {
    if (most <= 0) return 0;
    if (Sock.PendingSize() > 0)
        return Sock.ReadExact(out, std::min<std::int64_t>(most, static_cast<std::int64_t>(Sock.PendingSize())));
    if (PastDeadline()) {
        cutShort_ = true;
        return 0;
    }
    if (scratch_.empty()) scratch_.resize(ReceiveBlockBytes);
    const std::int64_t n = Sock.Recv(scratch_.data(), std::min<std::size_t>(scratch_.size(), static_cast<std::size_t>(most)));
    if (n > 0) {
        ReserveBody(out, out.size() + static_cast<std::size_t>(n));
        out.append(scratch_.data(), static_cast<std::size_t>(n));
    }
    return n;
}

std::int64_t THttpCli::ReadCounted(std::string& body, std::int64_t count) {
    std::int64_t want = count;
    const std::int64_t room = MaxBodyBytes - static_cast<std::int64_t>(body.size());
    const bool capped = want > room;
    if (capped) want = room;
    // Room for what is announced, within the limit: address space only, the
    // pages are used as bytes arrive.
    if (want > 0) ReserveBody(body, body.size() + static_cast<std::size_t>(want));
    std::int64_t got = 0;
    while (got < want) {
        const std::int64_t n = ReadSome(body, want - got);
        if (n <= 0) break;
        got += n;
    }
    if (capped && got == want) cutShort_ = true;
    return got;
}

std::string THttpCli::ReadChunkedBody() {
    // The total is not announced: take address space for the largest body
    // at once (pages are used only as bytes arrive) instead of moving the
    // bytes at every doubling, and give back what was not used.
    std::string body;
    ReserveBody(body, static_cast<std::size_t>(MaxBodyBytes));
    ReadChunks(body);
    if (body.capacity() - body.size() > ReceiveBlockBytes) body.shrink_to_fit();
    return body;
}

void THttpCli::ReadChunks(std::string& body) {
    std::string line;
    for (;;) {
        std::int64_t size = 0;
        if (!ReadBoundedLine(line) || !ParseChunkSize(line, size)) {
            Sock.Reopen();
            break;
        }
        if (size > 0) {
            size = ReadCounted(body, size);
            if (cutShort_) break;
        }
        if (!ReadBoundedLine(line) || !line.empty()) {
            Sock.Reopen();
            break;
        }
        if (size == 0 || Sock.IsBroken()) break;
    }
}

std::string THttpCli::ReadBodyToClose() {
    std::string body;
    for (;;) {
        const std::int64_t room = MaxBodyBytes - static_cast<std::int64_t>(body.size());
        if (room <= 0) {
            cutShort_ = true;
            break;
        }
        std::int64_t got = 0;
        const std::int64_t want = std::min(ToCloseBlockBytes, room);
        while (got < want) {
            const std::int64_t n = ReadSome(body, want - got);
            if (n <= 0) break;
            got += n;
        }
        if (got == 0 || Sock.IsBroken()) break;
    }
    return body;
}
