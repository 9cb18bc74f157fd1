// Feeds arbitrary bytes, as a server's side of a connection, through a socket
// pair into the HTTP client's answer reading. The first byte scripts the
// server: how many answers the client reads on the connection (as it does
// on a kept one) and whether the server then hangs up or falls silent.
// Nothing may crash, leak or hang, and every answer must stay within what
// the server sent and within the client's limits.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/http_cli.h"
#include "fuzz/fuzz_check.h"

namespace {

// A silent server costs one socket wait per read: keep it short.
constexpr int kSilentWaitMs = 1;

struct Script {
    int Answers = 1;      // ReadResponse calls on the one connection
    bool HangUp = true;   // the server closes its sending side after the bytes
};

Script ReadScript(std::uint8_t first) {
    Script s;
    s.Answers = 1 + (first & 3) % 3;
    s.HangUp = (first & 4) == 0;
    return s;
}

// Whether text is a decimal number the client would frame a body by, and
// its value.
bool DecimalLength(const std::string& text, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 18) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

std::size_t CountLines(std::string_view bytes) {
    std::size_t n = 1;
    for (char c : bytes) n += c == '\n';
    return n;
}

// Places the bytes in the socket buffer without blocking; whatever does not
// fit is dropped (inputs are far below the buffer size).
void Feed(int fd, std::string_view bytes) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SockLimits().IoMs = kSilentWaitMs;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Script script = ReadScript(data[0]);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    int buffer = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    Feed(fds[1], stream);
    if (script.HangUp) ::shutdown(fds[1], SHUT_WR);

    THttpCli client;
    client.Sock.Close();
    client.Sock.Handle = fds[0];  // the client owns and closes it from here

    const std::size_t lines = CountLines(stream);
    std::size_t bodyBytes = 0;
    std::size_t setCookies = 0;
    for (int i = 0; i < script.Answers; ++i) {
        client.StatusLine.clear();
        client.ResponseHeaders.Clear();
        client.ResponseBody.clear();
        if (!client.ReadResponse()) {
            FUZZ_CHECK(client.StatusLine.empty());
            FUZZ_CHECK(client.ResponseBody.empty());
            break;
        }
        FUZZ_CHECK(!client.StatusLine.empty());
        FUZZ_CHECK(client.StatusLine.size() <= MaxHeaderLineBytes);
        FUZZ_CHECK(client.StatusLine.find('\n') == std::string::npos);
        FUZZ_CHECK(static_cast<std::size_t>(client.ResponseHeaders.Count()) < lines);

        // Only bytes the server sent can make up bodies.
        bodyBytes += client.ResponseBody.size();
        FUZZ_CHECK(bodyBytes <= stream.size());
        FUZZ_CHECK(client.ResponseBody.size() <= static_cast<std::size_t>(MaxBodyBytes));

        // A decimal Content-Length frames the body: never more than it says.
        std::int64_t length = 0;
        if (DecimalLength(client.ResponseHeaders.Get("Content-Length"), length))
            FUZZ_CHECK(static_cast<std::int64_t>(client.ResponseBody.size()) <= (length < 0 ? 0 : length));

        std::vector<std::string> values;
        client.ResponseHeaders.GetAll("Set-Cookie", values);
        setCookies += values.size();
        FUZZ_CHECK(static_cast<std::size_t>(client.Cookies.Count()) <= setCookies);
    }
    ::close(fds[1]);
    return 0;
}
