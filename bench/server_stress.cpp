// velmora-server under slow, huge and hostile clients, on 127.0.0.1: each
// case against a fresh server process, bounded in time, with the answer the
// attacker got, how long it took, the server's peak memory, and how long an
// ordinary GET / and an ordinary upload took meanwhile. Then uploads per
// second at 1, 4 and 16 clients.
//
//   server_stress SERVER_EXE [--quick] [--load-only] [--label NAME]
//   (bench/server_stress.sh builds and runs it)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/imaging/jpeg_codec.h"
#include "tests/server/server_test_support.h"

// Passed to posix_spawn so the server inherits this process's environment.
extern char** environ;

namespace vs = velmora::server;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Set by --quick. It shortens the floods, slow clients and throughput runs and shrinks the scan
// bomb from 7000 to 3000 px.
bool g_quick = false;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- the server process -------------------------------------------------

struct Server {
    // -1 when spawning failed or after Stop has reaped the process.
    pid_t pid = -1;
    // Stays 0 until the log shows the listening line; RunCase reads 0 as a server that did not
    // start.
    int port = 0;
    std::string data;

    Server(const std::string& exe, const std::string& data_dir) : data(data_dir) {
        const std::string log = data + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {exe.c_str(), "--port", "0", "--data", data.c_str(), nullptr};
        // On failure pid becomes -1, so the wait loop is skipped and port stays 0.
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        while (pid > 0 && port == 0 && Clock::now() < give_up) {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t at = text.find("serving http://127.0.0.1:");
            if (at != std::string::npos) port = std::atoi(text.c_str() + at + 25);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Every way out of a case's scope therefore ends the server process.
    ~Server() { Stop(); }

    // VmHWM is the peak resident set in kB; atol skips the tag and the spaces and stops at " kB".
    // Once Stop has set pid to -1, the status file cannot be opened and this returns 0.
    long PeakRssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }

    // SIGTERM, then the time to exit (SIGKILL after 10 s: -1).
    double Stop() {
        // Returns 0 without signalling when there is no process. This also covers the destructor
        // after an explicit Stop.
        if (pid <= 0) return 0;
        const auto start = Clock::now();
        ::kill(pid, SIGTERM);
        // Polls every 5 ms for the exit, so the reported time is accurate to about 5 ms.
        while (Clock::now() - start < std::chrono::seconds(10)) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return Ms(Clock::now() - start);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        // -1 marks a server that had to be killed, as opposed to an exit time.
        return -1;
    }
};

// ---- raw client sockets ---------------------------------------------------

int Connect(int port, const std::string& from = "", int timeout_ms = 10000) {
    // Both timeouts make a stalled server turn recv and send into errors instead of hangs. For
    // example, 1500 ms gives {1 s, 500000 µs}.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Callers treat -1 as a refused or timed-out connection.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops over partial sends. MSG_NOSIGNAL turns a peer that closed into a false return rather than
// a SIGPIPE, and so does a send timeout.
bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one answer framed by Content-Length; its status, 0 when none came.
int ReadAnswer(int fd, std::string* body = nullptr, std::string* rest = nullptr, std::string* location = nullptr) {
    // Starts from bytes left over by the previous answer on this connection, so answers that
    // arrived in one recv are not lost.
    std::string buf = rest ? *rest : std::string();
    char chunk[65536];
    std::size_t end;
    // Gives 0 when the peer closes or the receive timeout passes before the header ends.
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return 0;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    // The status starts after "HTTP/1.1 ", so "HTTP/1.1 302 Found" gives 302.
    const int status = buf.size() > 12 ? std::atoi(buf.c_str() + 9) : 0;
    // Header names are matched on a lowercased copy. tolower keeps the length, so offsets found in
    // lower also index buf, and the Location value is taken from buf with its case kept.
    std::string lower = buf.substr(0, end);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t cl = lower.find("content-length:");
    // 15 is the length of "content-length:". Without that header the body is taken as empty.
    const std::size_t want = cl == std::string::npos ? 0 : std::strtoul(lower.c_str() + cl + 15, nullptr, 10);
    // A body cut short by a close or a timeout also yields 0.
    while (buf.size() < end + 4 + want) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return 0;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    // 11 is the length of "\r\nlocation:". Leading spaces are skipped, and the value runs to the
    // end of its line.
    if (const std::size_t at = lower.find("\r\nlocation:"); location && at != std::string::npos) {
        const std::size_t from = buf.find_first_not_of(' ', at + 11);
        *location = buf.substr(from, buf.find("\r\n", from) - from);
    }
    if (body) *body = buf.substr(end + 4, want);
    // Bytes beyond this answer are kept for the next call on the same connection.
    if (rest) *rest = buf.substr(end + 4 + want);
    return status;
}

std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// Set once in main, before any case runs. The four pupil coordinates must match the ones the photo
// was drawn with.
std::string g_photo;  // a 2-megapixel portrait and its pupils
int g_xr, g_yr, g_xl, g_yl;

std::string UploadRequest(const std::string& photo) {
    return servertest::ClientPostRequest("0123456789ab",
                                         servertest::ClientForm("0123456789ab", servertest::Marked(photo, g_xr, g_yr, g_xl, g_yl, 1)));
}

// status 0 with ms -1 means the connection itself failed; status 0 with a time means no answer
// came.
struct Timed {
    int status = 0;
    double ms = -1;
    std::string location;
};

// One request on a new connection from 127.0.0.1; status 0 when no answer
// came within 10 s.
Timed Exchange(int port, const std::string& request, int timeout_ms = 10000) {
    // The time includes connecting, so a full listen queue shows up here.
    Timed t;
    const auto start = Clock::now();
    const int fd = Connect(port, "127.0.0.1", timeout_ms);
    if (fd < 0) return t;
    std::string body, rest;
    if (SendAll(fd, request)) t.status = ReadAnswer(fd, &body, &rest, &t.location);
    t.ms = Ms(Clock::now() - start);
    ::close(fd);
    return t;
}

std::string Show(const Timed& t) {
    if (t.status == 0) return "no answer";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d in %.0f ms", t.status, t.ms);
    return buf;
}

// ---- the cases --------------------------------------------------------------

struct Row {
    std::string name, answer;
    double ms = 0;
    long rss_kb = 0;
    std::string get, upload;
};

// Starts a server, runs `attack` (returning its answer) while an ordinary
// GET / and upload are timed `after_ms` after the attack is in place (it
// sets `ready`; at once when it does not), and stops the server.
struct Progress {
    std::atomic<bool> ready{false};
    std::atomic<bool> done{false};
};

// prepare runs on the data directory before the server starts. The probe thread waits until the
// case sets ready, or until done. It then waits after_ms more, cut short by done, and times one
// GET / and one upload. Peak memory is read while the server is still alive, and the directory is
// removed only after the Server destructor has stopped the process.
Row RunCase(const std::string& exe, const std::string& name, int after_ms,
            const std::function<std::string(Server&, Progress&)>& attack,
            const std::function<void(const std::string& data)>& prepare = {}, bool signals_ready = false) {
    char dir[] = "/tmp/velmora-stress-XXXXXX";
    if (!::mkdtemp(dir)) std::exit(1);
    if (prepare) prepare(std::string(dir) + "/data");
    Row row;
    row.name = name;
    {
        Server server(exe, std::string(dir) + "/data");
        if (server.port == 0) {
            row.answer = "server did not start";
            return row;
        }
        Progress progress;
        Timed get, upload;
        std::thread probe([&] {
            while (!progress.ready && !progress.done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto until = Clock::now() + std::chrono::milliseconds(after_ms);
            while (!progress.done && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            get = Exchange(server.port, Get("/"));
            upload = Exchange(server.port, UploadRequest(g_photo));
        });
        const auto start = Clock::now();
        // Cases that do not signal readiness start the probe's after_ms wait at once.
        if (!signals_ready) progress.ready = true;
        row.answer = attack(server, progress);
        row.ms = Ms(Clock::now() - start);
        // Releases a probe still waiting, so join never sits out the rest of after_ms.
        progress.done = true;
        probe.join();
        row.get = Show(get);
        row.upload = Show(upload);
        row.rss_kb = server.PeakRssKb();
    }
    fs::remove_all(dir);
    return row;
}

// Connections from several loopback addresses, as many clients would come,
// so that no single address reaches a per-address limit of 32.
std::string FromAddress(int i) { return "127.0.0." + std::to_string(10 + i % 16); }

// Opens count connections spread over 16 source addresses. With 200 clients that makes 12 or 13
// per address. When trickle is set, each gets one header byte right away and one more per second.
// The header is at least 258 bytes, so in 6 s only 7 bytes of it go out. Afterwards each socket is
// probed without blocking: EAGAIN or a byte of answer counts as open, end of file or another error
// as closed by the server, and -1 as not connected.
std::string SlowClients(Server& s, Progress& progress, int count, bool trickle, int seconds) {
    const std::string header = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " +
                               std::string(servertest::kClientAgent) + "\r\nX-Padding: " + std::string(200, 'p');
    // Each client starts its request as soon as it is connected.
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        fds.push_back(Connect(s.port, FromAddress(i), 2000));
        // MSG_DONTWAIT keeps a full send buffer from stalling the connect loop.
        if (trickle && fds.back() >= 0) ::send(fds.back(), header.data(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    const auto start = Clock::now();
    // Set only after every connect, so the probe is timed against the full set of clients.
    progress.ready = true;
    std::size_t sent = trickle ? 1 : 0;
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        if (trickle && sent < header.size()) {
            for (int fd : fds)
                if (fd >= 0) ::send(fd, header.data() + sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(trickle ? 1000 : 100));
    }
    int closed = 0, refused = 0;
    for (int fd : fds) {
        if (fd < 0) {
            ++refused;
            continue;
        }
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) ++closed;
        ::close(fd);
    }
    return std::to_string(count - closed - refused) + " open, " + std::to_string(closed) + " closed, " +
           std::to_string(refused) + " not connected";
}

// Sends `chunks` of bytes until the server answers or closes; its answer.
std::string Flood(int port, const std::string& head, const std::function<std::string(std::size_t)>& next,
                  std::size_t total, int seconds) {
    // Sends head, then pieces from next until total bytes, the time limit, a failed send, or the
    // socket turning readable. sent counts only the pieces and is shown in decimal MB, for example
    // "closed after 3 MB".
    const int fd = Connect(port, "127.0.0.1", 1000);
    if (fd < 0) return "refused";
    const auto start = Clock::now();
    bool cut = !SendAll(fd, head);
    std::size_t sent = 0;
    while (!cut && sent < total && Clock::now() - start < std::chrono::seconds(seconds)) {
        pollfd p{fd, POLLIN, 0};
        // A zero timeout checks without blocking; readable means an answer or a close is waiting.
        if (::poll(&p, 1, 0) > 0) break;  // the server has answered or closed
        const std::string piece = next(sent);
        cut = !SendAll(fd, piece);
        sent += piece.size();
    }
    // Replaces the 1 s receive timeout with 3 s for the final answer.
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int status = ReadAnswer(fd);
    ::close(fd);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s after %.0f MB", status ? std::to_string(status).c_str() : "closed",
                  static_cast<double>(sent) / 1e6);
    return buf;
}

std::string ChunkedFlood(Server& s, Progress&, std::size_t total) {
    const std::string head =
        "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=---------------------------0123456789ab\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    // Each chunk declares 0x100000 = 1,048,576 bytes and takes 1,048,586 on the wire, so 400 MB is
    // about 400 chunks. The terminating zero-size chunk is never sent.
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
    return Flood(s.port, head, [&](std::size_t) { return chunk; }, total, g_quick ? 5 : 20);
}

// Each client sends header lines of 8,020 bytes, up to 10,000 of them (about 80 MB), and never
// ends the header. n is local to each thread, so every client numbers its own lines.
std::string HeaderFlood(Server& s, Progress&, int clients) {
    std::vector<std::string> answers(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            std::size_t n = 0;
            answers[static_cast<std::size_t>(i)] =
                Flood(s.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                      [&](std::size_t) { return "X-Flood-" + std::to_string(n++) + ": " + std::string(8000, 'h') + "\r\n"; },
                      10000u * 8020, g_quick ? 5 : 20);
        });
    for (auto& t : threads) t.join();
    // Only the first client's answer is shown, with the client count appended.
    return answers.front() + (clients > 1 ? " (x" + std::to_string(clients) + ")" : "");
}

// Built once and kept in the static, so every later call returns the same bytes without
// rebuilding. A 7000-px side is 49 million pixels, filled as a red-green gradient.
std::string ScanBomb() {
    static std::string bomb;
    if (bomb.empty()) {
        const int side = g_quick ? 3000 : 7000;
        vs::RgbImage img(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::uint8_t* p = img.at(x, y);
                p[0] = static_cast<std::uint8_t>(x * 255 / side);
                p[1] = static_cast<std::uint8_t>(y * 255 / side);
                p[2] = 128;
            }
        vs::JpegEncodeOptions options;
        options.progressive = true;
        options.quality = 60;
        bomb = servertest::RepeatedScanJpeg(vs::EncodeJpeg(img, options), 1, 2000);
    }
    return bomb;
}

// The 120 s timeout leaves room for slow decoding. Gives the status, or "no answer".
std::string Upload(Server& s, const std::string& photo, int xr, int yr, int xl, int yl) {
    const Timed t = Exchange(s.port,
                             servertest::ClientPostRequest("0123456789ab", servertest::ClientForm("0123456789ab",
                                                                                                  servertest::Marked(photo, xr, yr, xl, yl, 0))),
                             120000);
    return t.status ? std::to_string(t.status) : "no answer";
}

// A thousand results stored while the clock ran a day ahead.
void SeedFutureResults(const std::string& data) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    fs::create_directories(data + "/results");
    const std::string portrait = servertest::Jpeg(servertest::PupilPhoto(64, 64, {24, 30}, {40, 30}));
    for (int i = 0; i < 1000; ++i) {
        char id[24];
        std::snprintf(id, sizeof id, "%012llx%08x", static_cast<unsigned long long>(now + 86'400'000 + i), 0x1234u);
        const std::string dir = data + "/results/" + id;
        fs::create_directories(dir);
        std::ofstream(dir + "/result.txt") << "velmora-result 1\ncreated " << now << "\ngender 1\n";
        std::ofstream(dir + "/portrait.jpg", std::ios::binary) << portrait;
    }
}

// Uploads, then fetches the page named by the redirect's Location, and reports both statuses.
std::string ClockSetBack(Server& s, Progress&) {
    const Timed up = Exchange(s.port, UploadRequest(g_photo), 60000);
    if (up.status != 302) return "upload " + std::to_string(up.status);
    const Timed page = Exchange(s.port, Get(servertest::UrlPath(up.location)));
    return "upload 302, its page " + std::to_string(page.status);
}

// Each of the 20 rounds opens a connection, reads GET /, then times a second GET on the same
// connection. A non-200 answer is recorded as 1e9 ms, so it sorts last and shows as the worst; the
// median is element 10 of 20.
std::string KeptConnection(Server& s, Progress&) {
    std::vector<double> second;
    for (int round = 0; round < 20; ++round) {
        const int fd = Connect(s.port, "127.0.0.1");
        std::string rest;
        SendAll(fd, Get("/"));
        ReadAnswer(fd, nullptr, &rest);
        const auto start = Clock::now();
        SendAll(fd, Get("/velmora"));
        const int status = ReadAnswer(fd, nullptr, &rest);
        second.push_back(status == 200 ? Ms(Clock::now() - start) : 1e9);
        ::close(fd);
    }
    std::sort(second.begin(), second.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, "2nd GET median %.1f ms, worst %.1f ms", second[second.size() / 2], second.back());
    return buf;
}

// Writes all three requests at once and counts answers until one is not 200 or none comes. rest
// carries bytes of later answers that arrived together.
std::string Pipelined(Server& s, Progress&) {
    const int fd = Connect(s.port, "127.0.0.1", 3000);
    SendAll(fd, Get("/") + Get("/velmora") + Get("/support"));
    std::string rest;
    int answered = 0;
    while (answered < 3 && ReadAnswer(fd, nullptr, &rest) == 200) ++answered;
    ::close(fd);
    return std::to_string(answered) + " of 3 answered";
}

std::string ManyRanges(Server& s, Progress&) {
    std::string ranges = "bytes=0-0";
    // Builds 2,700 one-byte ranges: 0-0,1-1,...,2699-2699.
    for (int i = 1; i < 2700; ++i) ranges += "," + std::to_string(i) + "-" + std::to_string(i);
    const int fd = Connect(s.port, "127.0.0.1");
    std::string body;
    SendAll(fd, "GET /stars/" + std::string("aurelia-vance") + ".jpg HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + ranges + "\r\n\r\n");
    const int status = ReadAnswer(fd, &body);
    ::close(fd);
    return std::to_string(status) + ", " + std::to_string(body.size() / 1024) + " KB";
}

// Many connections opened at once: the slowest connect (a full listen queue
// drops SYNs, which the client resends after a second).
std::string ConnectBurst(Server& s, Progress&, int count) {
    // Each thread connects from its own source address with a 5 s limit and holds the connection
    // for 300 ms. A failed connect leaves -1, which the count below treats as slow.
    std::vector<std::thread> threads;
    std::vector<double> times(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            const auto start = Clock::now();
            const int fd = Connect(s.port, FromAddress(i), 5000);
            if (fd >= 0) {
                times[static_cast<std::size_t>(i)] = Ms(Clock::now() - start);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::close(fd);
            }
        });
    for (auto& t : threads) t.join();
    const int slow = static_cast<int>(std::count_if(times.begin(), times.end(), [](double t) { return t < 0 || t > 900; }));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d of %d waited > 0.9 s, worst %.0f ms", slow, count,
                  *std::max_element(times.begin(), times.end()));
    return buf;
}

// Opens 200 connections that send the start of a header and never finish it. It also starts a
// scan-bomb upload, then sends SIGTERM 300 ms later. Stop sets pid to -1, so the probes and the
// peak memory read for this row come after the exit and give no answer and 0 MB.
std::string StopUnderSlowClients(Server& s, Progress& progress) {
    std::vector<int> fds;
    for (int i = 0; i < 200; ++i) {
        fds.push_back(Connect(s.port, FromAddress(i), 2000));
        if (fds.back() >= 0) ::send(fds.back(), "GET / HTTP/1.1\r\nHost: x", 24, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    std::thread upload([&] { Exchange(s.port, UploadRequest(ScanBomb()), 20000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double ms = s.Stop();
    progress.done = true;
    upload.join();
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    char buf[48];
    if (ms < 0) return "still running after 10 s";
    std::snprintf(buf, sizeof buf, "exited in %.0f ms", ms);
    return buf;
}

// Peak memory is shown in MB by integer division of the kB figure.
void PrintRows(const std::vector<Row>& rows) {
    std::printf("%-44s | %-42s | %9s | %8s | %-16s | %-16s\n", "case", "answer", "time", "peak RSS", "GET / meanwhile",
                "upload meanwhile");
    std::printf("%s\n", std::string(150, '-').c_str());
    for (const Row& r : rows)
        std::printf("%-44s | %-42s | %7.0f ms | %5ld MB | %-16s | %-16s\n", r.name.c_str(), r.answer.c_str(), r.ms,
                    r.rss_kb / 1024, r.get.c_str(), r.upload.c_str());
}

// Uploads per second with `clients` clients for `seconds`.
double Throughput(const std::string& exe, int clients, double seconds, int* errors) {
    // Runs a fresh server. Each client sends uploads back to back until the deadline, and only 302
    // answers count. The rate divides by the real elapsed time, which includes uploads that finish
    // after the deadline: 90 uploads in 6.2 s gives 14.5 /s.
    char dir[] = "/tmp/velmora-stress-XXXXXX";
    if (!::mkdtemp(dir)) std::exit(1);
    double rate = 0;
    {
        Server server(exe, std::string(dir) + "/data");
        const std::string request = UploadRequest(g_photo);
        std::atomic<int> done{0}, failed{0};
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&] {
                while (Clock::now() < until) {
                    if (Exchange(server.port, request, 30000).status == 302) ++done;
                    else ++failed;
                }
            });
        for (auto& t : threads) t.join();
        rate = done / std::chrono::duration<double>(Clock::now() - start).count();
        *errors = failed;
    }
    fs::remove_all(dir);
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: server_stress SERVER_EXE [--quick] [--label NAME]\n");
        return 2;
    }
    const std::string exe = argv[1];
    std::string label = exe;
    bool load_only = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) g_quick = true;
        if (std::strcmp(argv[i], "--load-only") == 0) load_only = true;
        if (std::strcmp(argv[i], "--label") == 0 && i + 1 < argc) label = argv[++i];
    }
    // Covers sends without MSG_NOSIGNAL, such as the library helpers, to a server that closed.
    std::signal(SIGPIPE, SIG_IGN);
    // These positions must match the pupils drawn into g_photo on the next line.
    g_xr = 700, g_yr = 520, g_xl = 1020, g_yl = 512;
    g_photo = servertest::Jpeg(servertest::PupilPhoto(1728, 1152, {700, 520}, {1020, 512}), 90);
    const int slow_seconds = g_quick ? 3 : 6;

    std::vector<Row> rows;
    // --load-only skips the table and runs only the throughput figures.
    if (!load_only) {
    rows.push_back(RunCase(exe, "200 slow clients trickling headers, 1 B/s", 1500, [&](Server& s, Progress& d) {
        return SlowClients(s, d, 200, true, slow_seconds);
    }, {}, true));
    rows.push_back(RunCase(exe, "320 connections that send nothing", 500, [&](Server& s, Progress& d) {
        return SlowClients(s, d, 320, false, 2);
    }, {}, true));
    rows.push_back(RunCase(exe, "chunked POST of 400 MB", 300, [&](Server& s, Progress& d) {
        return ChunkedFlood(s, d, 400u << 20);
    }));
    rows.push_back(RunCase(exe, "6 x 10,000 headers of 8 KB", 300, [&](Server& s, Progress& d) {
        return HeaderFlood(s, d, 6);
    }));
    ScanBomb();
    rows.push_back(RunCase(exe, g_quick ? "scan bomb, 3000 px, 2000 scans" : "scan bomb, 7000 px, 2000 scans", 200,
                           [&](Server& s, Progress&) {
                               return Upload(s, ScanBomb(), 2000, 2000, 2400, 2000) + ", " +
                                      std::to_string(ScanBomb().size() / 1024) + " KB";
                           }));
    // Keeps the first 60% of the bytes and appends the two-byte EOI marker.
    const std::string baseline = g_photo.substr(0, g_photo.size() * 6 / 10) + "\xFF\xD9";
    rows.push_back(RunCase(exe, "photo cut at 60% ending in EOI", 0, [&](Server& s, Progress&) {
        return Upload(s, baseline, g_xr, g_yr, g_xl, g_yl);
    }));
    // SeedFutureResults fills the data directory before this case's server starts.
    rows.push_back(RunCase(exe, "clock a day behind 1,000 stored results", 0, ClockSetBack, SeedFutureResults));
    rows.push_back(RunCase(exe, "second request on a kept connection", 0, KeptConnection));
    rows.push_back(RunCase(exe, "3 pipelined GETs in one write", 0, Pipelined));
    rows.push_back(RunCase(exe, "Range header of 2,700 ranges", 0, ManyRanges));
    rows.push_back(RunCase(exe, "256 connects at once", 0, [](Server& s, Progress& d) {
        return ConnectBurst(s, d, 256);
    }));
    rows.push_back(RunCase(exe, "SIGTERM with 200 slow clients and a bomb", 100, StopUnderSlowClients));

    }
    std::printf("\n%s\n", label.c_str());
    if (!rows.empty()) PrintRows(rows);
    std::printf("\nuploads/s of a 2-megapixel photo:");
    for (int clients : {1, 4, 16}) {
        int errors = 0;
        const double rate = Throughput(exe, clients, g_quick ? 2 : 6, &errors);
        std::printf("  c=%d %.1f%s", clients, rate, errors ? (" (" + std::to_string(errors) + " failed)").c_str() : "");
        std::fflush(stdout);
    }
    std::printf("\n");
    return 0;
}
