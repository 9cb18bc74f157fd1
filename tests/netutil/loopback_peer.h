#pragma once
// A one-connection TCP peer on 127.0.0.1 for socket tests: it accepts one
// client and runs a script on the accepted descriptor in its own thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace loopback {

inline std::uint32_t LocalAddress() { return htonl(INADDR_LOOPBACK); }

// Sends all bytes; false when the client went away.
inline bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly `count` bytes (less when the client closes first).
inline std::string RecvExactly(int fd, std::size_t count) {
    std::string out(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::recv(fd, out.data() + got, count - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

// Blocks until the client closes its side (or the connection fails).
inline void WaitForClientClose(int fd) {
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
class Listener {
public:
    explicit Listener(int backlog = 4) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = LocalAddress();
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, backlog);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class Peer {
public:
    explicit Peer(std::function<void(int fd)> script) {
        thread_ = std::thread([this, script = std::move(script)] {
            // A test that fails before connecting must not hang in accept.
            pollfd p{listener_.fd(), POLLIN, 0};
            if (::poll(&p, 1, kAcceptGiveUpMs) != 1) return;
            int fd = ::accept(listener_.fd(), nullptr, nullptr);
            if (fd < 0) return;
            script(fd);
            ::close(fd);
        });
    }
    ~Peer() { thread_.join(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port() const { return listener_.port(); }

private:
    static constexpr int kAcceptGiveUpMs = 10000;
    Listener listener_;
    std::thread thread_;
};

}  // namespace loopback
