// Growth of the network and text utilities with their input: each case runs
// at a tenth of the size and at the full size, and the report shows the ratio
// of the times (linear growth gives about 10; the goal is at most 12).
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "netutil/helpers.h"
#include "netutil/html_scanner.h"
#include "netutil/tmime.h"
#include "netutil/tsock.h"

namespace {

constexpr std::size_t kMB = 1024 * 1024;
constexpr int kRounds = 5;  // the best of these counts: the machine is shared

// Sends `data` to the one client of a listener on 127.0.0.1, then closes.
class LoopbackSender {
public:
    explicit LoopbackSender(const std::string& data) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, &data] {
            int fd = ::accept(listen_, nullptr, nullptr);
            std::size_t done = 0;
            while (fd >= 0 && done < data.size()) {
                ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (fd >= 0) ::close(fd);
        });
    }
    ~LoopbackSender() {
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }

private:
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Writes over more memory than any cache holds, so that the small cases do
// not run from cache while the large ones cannot.
void EvictCaches() {
    static std::string sweep(64 * kMB, '\0');
    for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<char>(sweep[i] + 1);
}

// Process CPU time in milliseconds (both threads of a loopback case). The
// machine is shared: wall time would also count other programs' turns, and
// more of them the longer a case runs.
double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Best CPU time of `run`, which gives a count to print as a check.
double BestMs(const std::function<std::size_t()>& run, std::size_t& check) {
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        EvictCaches();
        double t0 = CpuMs();
        check = run();
        best = std::min(best, CpuMs() - t0);
    }
    return best;
}

TSock Connected(int port) {
    TSock s;
    s.Open();
    s.Bind(0, 0);
    s.Connect(htonl(INADDR_LOOPBACK), port);
    return s;
}

std::string Lines(std::size_t bytes) {
    std::string line(78, 'x');
    line += "\r\n";
    std::string out;
    out.reserve(bytes);
    while (out.size() + line.size() <= bytes) out += line;
    return out;
}

std::size_t ReadLines(const std::string& data) {
    LoopbackSender peer(data);
    TSock s = Connected(peer.port());
    std::size_t bytes = 0;
    for (;;) {
        std::string line = s.ReadLine();
        if (line.empty() && s.IsBroken()) break;
        bytes += line.size() + 2;
    }
    return bytes;
}

std::size_t ReadExactAll(const std::string& data) {
    LoopbackSender peer(data);
    TSock s = Connected(peer.port());
    std::string body;
    s.ReadExact(body, static_cast<std::int64_t>(data.size()));
    return body.size();
}

std::string Page(std::size_t bytes) {
    const std::string piece =
        "<tr><td class=\"star\"><IMG SRC=/stars/0042.jpg alt='A Star &amp; Co' width=120></td>"
        "<!-- rank > 3 --><td>Some text between the tags</td></tr>\n";
    std::string out;
    out.reserve(bytes);
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

std::size_t ScanPage(const std::string& page) {
    std::int64_t pos = 1, len = 0;
    std::size_t found = 0;
    for (int kind; (kind = NextTag(page, pos, len)) != 0;) {
        if (kind != 1) continue;
        std::string tag = page.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
        if (TagName(tag) == "img") found += TagAttr(tag, "src").size() + TagAttr(tag, "alt").size();
    }
    return found;
}

std::size_t BuildBody(const std::string& photoPath) {
    TMime m("0123456789ab");
    m.AddField("send", "1");
    m.AddField("eyes", "100 120 180 121");
    m.AddFile("photo", photoPath);
    m.Finish();
    return m.Body.size();
}

void Report(const char* what, std::size_t smallBytes, std::size_t largeBytes,
            const std::function<std::size_t(bool large)>& run) {
    std::size_t checkSmall = 0, checkLarge = 0;
    double small = BestMs([&] { return run(false); }, checkSmall);
    double large = BestMs([&] { return run(true); }, checkLarge);
    double ratio = large / std::max(small, 0.001);
    std::printf("%-28s %6.1f MB %9.1f ms  %6.1f MB %9.1f ms  x%5.1f  %s\n", what,
                double(smallBytes) / kMB, small, double(largeBytes) / kMB, large, ratio,
                ratio <= 12.0 ? "ok" : "ABOVE GOAL");
    std::fflush(stdout);
    if (checkLarge == 0 || checkSmall == 0) std::printf("  (no result: check the case)\n");
}

}  // namespace

int main() {
    // glibc raises its mmap threshold as blocks are freed, up to 32 MB: small
    // cases would reuse warm heap memory while the large ones get fresh pages
    // every round. A fixed threshold gives both sizes fresh pages, so the
    // ratio shows the code's growth rather than the allocator's.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::printf("%-28s %9s %12s  %9s %12s  %6s\n", "case", "tenth", "best cpu", "full", "best cpu", "ratio");

    const std::string lines5 = Lines(5 * kMB), lines50 = Lines(50 * kMB);
    Report("answer, ReadLine", 5 * kMB, 50 * kMB,
           [&](bool large) { return ReadLines(large ? lines50 : lines5); });
    const std::string one5 = std::string(5 * kMB, 'y') + "\n", one50 = std::string(50 * kMB, 'y') + "\n";
    Report("answer, one long ReadLine", 5 * kMB, 50 * kMB,
           [&](bool large) { return ReadLines(large ? one50 : one5); });
    Report("answer, ReadExact", 5 * kMB, 50 * kMB,
           [&](bool large) { return ReadExactAll(large ? lines50 : lines5); });

    const std::string page1 = Page(1 * kMB), page10 = Page(10 * kMB);
    Report("page, tag scanner", 1 * kMB, 10 * kMB,
           [&](bool large) { return ScanPage(large ? page10 : page1); });

    char dir[] = "/tmp/velmora-bench-XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    const std::string small = std::string(dir) + "/2mb.jpg", big = std::string(dir) + "/20mb.jpg";
    StringToFile(small, std::string(2 * kMB, '\xff'));
    StringToFile(big, std::string(20 * kMB, '\xff'));
    Report("multipart body", 2 * kMB, 20 * kMB,
           [&](bool large) { return BuildBody(large ? big : small); });
    ::unlink(small.c_str());
    ::unlink(big.c_str());
    ::rmdir(dir);
    return 0;
}
