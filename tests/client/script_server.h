/*
 * Runs a loopback HTTP server whose behaviour each test scripts through a handler. The constructor
 * binds and starts an accept thread, and that thread gives each connection a number and its own
 * thread running Serve. Serve reads requests one by one through ReadRequest and Fill, records each
 * one, calls a copy of the handler and plays the returned Reply in a fixed order of steps. The
 * handler, the records, the open sockets and the worker threads are shared under one mutex. Stop,
 * which the destructor also calls, ends every thread before the object goes away.
 */
#pragma once
// A scripted HTTP server on 127.0.0.1 for the client's tests: it records every
// request byte for byte, counts the connections it accepts, and answers each
// request with whatever the test's handler returns, down to hostile answers
// (endless data, a slow drip, silence).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testserver {

struct Request {
    std::string raw;   // the bytes of the request, body included
    std::string line;  // request line without its line end
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;
    int connection = 0;  // 1 for the first accepted connection, and so on

    // With no space in the line, find gives npos and the whole line comes back.
    std::string Method() const { return line.substr(0, line.find(' ')); }
    // Takes the text between the first and the last space: for "GET /a HTTP/1.1", a is 3 and b is
    // 6, so the result is substr(4, 2), which is "/a". A line with only one space gives b == a and
    // an empty path.
    std::string Path() const {
        std::size_t a = line.find(' ');
        std::size_t b = line.rfind(' ');
        return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
    }
    // First header of that name (ASCII case ignored); empty when absent.
    std::string Header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (SameName(n, name)) return v;
        return {};
    }
    bool HasHeader(const std::string& name) const {
        for (const auto& h : headers)
            if (SameName(h.first, name)) return true;
        return false;
    }

private:
    // The sizes are compared first so that std::equal never reads past the end of b. Each char
    // goes through unsigned char because tolower on a negative char is undefined.
    static bool SameName(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
};

// Serve plays the steps in this order: bytes, then later, then the first of awaitFin, repeat and
// hang that is set, each of which ends the connection. When none of them is set and close is
// false, the connection waits for the next request.
struct Reply {
    std::string bytes;      // sent first, exactly as given
    bool close = false;     // close the connection afterwards
    bool hang = false;      // afterwards keep the connection open and silent until the server stops
    std::string repeat;     // afterwards send this again and again until the peer goes away
    int repeatDelayMs = 0;  // pause between repetitions (a slow drip)
    std::string later;      // sent laterDelayMs after `bytes`, before anything else below
    int laterDelayMs = 0;
    bool awaitFin = false;  // afterwards wait for the peer's end of sending, then send afterFin and close
    std::string afterFin;

    Reply(std::string b = {}, bool closeAfter = false) : bytes(std::move(b)), close(closeAfter) {}
    static Reply Hang(std::string b) {
        Reply r(std::move(b));
        r.hang = true;
        return r;
    }
    static Reply Later(std::string b, std::string then, int delayMs, bool closeAfter) {
        Reply r(std::move(b), closeAfter);
        r.later = std::move(then);
        r.laterDelayMs = delayMs;
        return r;
    }
    static Reply AfterFin(std::string b, std::string then) {
        Reply r(std::move(b));
        r.awaitFin = true;
        r.afterFin = std::move(then);
        return r;
    }
    static Reply Endless(std::string b, std::string again, int delayMs = 0) {
        Reply r(std::move(b));
        r.repeat = std::move(again);
        r.repeatDelayMs = delayMs;
        return r;
    }
};

// A complete answer with a Content-Length body.
inline std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    // Each header in headers must already end with "\r\n", since Content-Length is appended
    // straight after them. Answer("200 OK", "", "hi") gives "HTTP/1.1 200 OK\r\nContent-Length:
    // 2\r\n\r\nhi".
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

class ScriptServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    // port 0 lets the system choose; Listening() tells whether the port was had.
    explicit ScriptServer(Handler handler = {}, int port = 0) : handler_(std::move(handler)) {
        // SOCK_CLOEXEC keeps the socket from being inherited across exec.
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        // Counts as listening only when both bind and listen succeed; up to 16 connections may
        // wait for accept.
        listening_ = ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, 16) == 0;
        // When port is 0 this reads back the port the system chose. It runs even after a failed
        // bind.
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The accept thread exists only when listening, so Stop joins it only if it is joinable.
        if (listening_) acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    // Stopping here joins every thread before the members they use are destroyed.
    ~ScriptServer() { Stop(); }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    bool Listening() const { return listening_; }
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void SetHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handler_ = std::move(handler);
    }
    // Counts accepted connections, including ones already closed.
    int Connections() const { return accepted_.load(); }
    // Returns a copy taken under the lock, so a test can read while workers keep appending.
    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // The connection count is left as it is.
    void ClearRecords() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

    // Can be called more than once, since exchange lets only the first call through. Setting the
    // flag under the mutex means a thread in stopCv_.wait either sees it or is already waiting
    // when the notify comes. The acceptor is joined first so workers_ stops growing. Shutdown then
    // makes blocked recv and send return, and only after that are the workers joined.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_.exchange(true)) return;
        }
        stopCv_.notify_all();
        if (acceptor_.joinable()) acceptor_.join();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Shutdown rather than close, because Serve still owns each descriptor and closes it
            // itself.
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : workers_) t.join();
        ::close(listen_);
    }

private:
    void AcceptLoop() {
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            // The 20 ms timeout lets the loop see stopping_ about every 20 ms.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // The first accepted connection gets 1, and each later one the next number.
            const int number = ++accepted_;
            std::lock_guard<std::mutex> lock(mutex_);
            open_.push_back(fd);
            workers_.emplace_back([this, fd, number] { Serve(fd, number); });
        }
    }

    // Reads one request into `out`; false when the peer closed or the server stops.
    bool ReadRequest(int fd, std::string& buffer, Request& out) {
        // buffer lives across calls, so bytes past one request are kept for the next.
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(fd, buffer)) return false;
        std::string head = buffer.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        out.line = head.substr(0, lineEnd);
        std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        // A line without a colon is skipped. Leading spaces of a value are dropped but trailing
        // ones are kept.
        while (at < head.size()) {
            std::size_t e = head.find("\r\n", at);
            if (e == std::string::npos) e = head.size();
            std::string h = head.substr(at, e - at);
            std::size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::size_t v = colon + 1;
                while (v < h.size() && h[v] == ' ') ++v;
                out.headers.emplace_back(h.substr(0, colon), h.substr(v));
            }
            at = e + 2;
        }
        // The body is read only by Content-Length; without that header it is empty.
        std::size_t length = 0;
        std::string cl = out.Header("Content-Length");
        if (!cl.empty()) length = std::stoul(cl);
        // For example, a head ending at 40 with Content-Length 5 gives 40 + 4 + 5 = 49 bytes.
        const std::size_t total = headerEnd + 4 + length;
        while (buffer.size() < total)
            if (!Fill(fd, buffer)) return false;
        out.raw = buffer.substr(0, total);
        out.body = buffer.substr(headerEnd + 4, length);
        // Anything after this request stays in buffer for the next call.
        buffer.erase(0, total);
        return true;
    }

    // Appends the bytes of one recv. It returns false on a poll error, on the peer's close (recv
    // gives 0), on a recv error, or once stopping_ is set, which it checks every 20 ms.
    bool Fill(int fd, std::string& buffer) {
        char block[65536];
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r == 0) continue;
            if (r < 0) return false;
            ssize_t n = ::recv(fd, block, sizeof block, 0);
            if (n <= 0) return false;
            buffer.append(block, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    bool SendAll(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size() && !stopping_) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process. The loop
            // resends after partial writes.
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return done == bytes.size();
    }

    void Serve(int fd, int number) {
        std::string buffer;
        for (;;) {
            Request request;
            if (!ReadRequest(fd, buffer, request)) break;
            request.connection = number;
            // The handler is copied under the lock so SetHandler may swap it meanwhile. It is
            // called outside the lock so it can itself call Requests().
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
                handler = handler_;
            }
            // Without a handler the answer is a 404 and the connection is closed.
            Reply reply = handler ? handler(request) : Reply{Answer("404 Not Found", "", ""), true};
            if (!SendAll(fd, reply.bytes)) break;
            if (!reply.later.empty()) {
                Pause(reply.laterDelayMs);
                if (!SendAll(fd, reply.later)) break;
            }
            if (reply.awaitFin) {
                // Reads and discards until the peer ends its sending or the server stops; only
                // then goes afterFin out.
                while (Fill(fd, buffer)) {
                }
                SendAll(fd, reply.afterFin);
                break;
            }
            if (!reply.repeat.empty()) {
                // Stops only when a send fails or the server stops.
                while (!stopping_ && SendAll(fd, reply.repeat))
                    if (reply.repeatDelayMs > 0) Pause(reply.repeatDelayMs);
                break;
            }
            if (reply.hang) {
                // Stays silent until Stop's notify.
                std::unique_lock<std::mutex> lock(mutex_);
                stopCv_.wait(lock, [&] { return stopping_.load(); });
                break;
            }
            if (reply.close) break;
        }
        // Leaving open_ under the lock before close keeps Stop from shutting down a descriptor
        // number that has been reused.
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
        ::close(fd);
    }

    // Waits on the condition variable rather than sleeping, so Stop cuts the pause short.
    void Pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
    }

    Handler handler_;
    int listen_ = -1;
    bool listening_ = false;
    int port_ = 0;
    // Read without the lock by the polling loops.
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    // mutable so the const Requests() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable stopCv_;
    std::vector<int> open_;
    std::vector<Request> requests_;
    std::thread acceptor_;
    // Never pruned while running; Stop joins all of them.
    std::vector<std::thread> workers_;
};

}  // namespace testserver
