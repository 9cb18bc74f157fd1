// A plain HTTP server for the client benchmark: every request gets a 64 MiB
// body, chunked (path /chunked, 64 KiB chunks) or with Content-Length
// (any other path), and the connection is closed afterwards.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// 64 MiB in all, sent on /chunked as 1024 chunks of 64 KiB.
constexpr std::size_t BodyBytes = 64u * 1024 * 1024;
constexpr std::size_t ChunkBytes = 64 * 1024;

// send may accept fewer bytes than asked, so the loop advances past what went out. MSG_NOSIGNAL
// makes a closed peer return an error instead of raising SIGPIPE. An error or a zero return gives
// false, and the caller stops sending.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

// Reads until the blank line that ends the headers and ignores any request body. If the peer
// closes or errors first, it returns without answering.
void Serve(int fd, const std::string& body, const std::string& chunkedBody) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The trailing space makes only the bare path "/chunked" match. "/chunked?x" or a HEAD request
    // gets the Content-Length body.
    const bool chunked = request.compare(0, 13, "GET /chunked ") == 0;
    const std::string head =
        chunked ? std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    // The body is sent only when the whole head went out.
    if (SendAll(fd, head)) SendAll(fd, chunked ? chunkedBody : body);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    // Both bodies are built once, before accepting, so each request costs only the sending.
    const std::string body(BodyBytes, 'v');
    std::string chunkedBody;
    char sizeLine[32];
    // The size line is hexadecimal: 65536 bytes give "10000\r\n", and the same line precedes every
    // chunk.
    std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", ChunkBytes);
    for (std::size_t at = 0; at < BodyBytes; at += ChunkBytes)
        chunkedBody.append(sizeLine).append(body, at, ChunkBytes).append("\r\n");
    // The zero-size chunk and the blank line end the chunked body.
    chunkedBody.append("0\r\n\r\n");

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The listener binds to loopback only, so only this machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        std::perror("listen");
        return 1;
    }
    // Connections are served one at a time, so the next accept waits until the current client has
    // finished.
    for (;;) {
        int fd = ::accept(listener, nullptr, nullptr);
        // A failed accept is ignored, and the loop waits for the next connection.
        if (fd < 0) continue;
        Serve(fd, body, chunkedBody);
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the descriptor goes.
        char drain[256];
        // Anything the client still sends is read and discarded until it closes or an error
        // occurs.
        while (::recv(fd, drain, sizeof drain, 0) > 0) {
        }
        ::close(fd);
    }
}
