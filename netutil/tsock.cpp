/*
 * Implements TSock over POSIX IPv4 TCP sockets. Outside Connect the socket stays blocking, but
 * sends and receives use MSG_DONTWAIT and wait in poll. Each wait is bounded by SockLimits and
 * watches the interrupt's eventfd, so another thread can end it. Reads go through Pending:
 * ReadByte and ReadLine refill it with FillPending, while ReadExact drains it and then receives
 * straight into the caller's memory. Every failure goes through Fail into LastError.
 */
#include "netutil/tsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Upper bound of one refill of the read-ahead buffer.
constexpr std::size_t kMaxRefill = 1 << 20;
// Block through which ReadExact receives into a string.
constexpr std::size_t kStringBlock = 64 * 1024;

// Waits until the socket is ready for `events`; 0 when ready, else an errno
// (ETIMEDOUT when nothing happened within `ms`, ECANCELED when `wakeFd`
// became readable first).
int WaitReady(int fd, short events, int ms, int wakeFd) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    for (;;) {
        int r = ::poll(p, count, ms);
        // The wake descriptor wins, so this gives ECANCELED even when the socket is ready too. An
        // error or hang-up on the socket counts as ready, so the next call reports it.
        if (r > 0) return count == 2 && p[1].revents != 0 ? ECANCELED : 0;
        if (r == 0) return ETIMEDOUT;
        if (errno != EINTR) return errno;
    }
}

sockaddr_in MakeAddress(std::uint32_t address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is cut to 16 bits, so 65536 becomes 0.
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = address;
    return a;
}

}  // namespace

// When eventfd fails, WakeFd is -1: Raised still stops later calls, but a wait already running
// goes on to its limit.
SockInterrupt::SockInterrupt() : WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SockInterrupt::~SockInterrupt() {
    if (WakeFd >= 0) ::close(WakeFd);
}

void SockInterrupt::Raise() {
    // The flag is stored before the descriptor is written, so a socket woken by the descriptor
    // finds Raised true.
    raised_.store(true, std::memory_order_release);
    if (WakeFd >= 0) {
        const std::uint64_t one = 1;
        // Never read back, so the descriptor stays readable.
        [[maybe_unused]] ssize_t n = ::write(WakeFd, &one, sizeof one);
    }
}

SockTimeouts& SockLimits() {
    // Created on first use and shared by every socket; a change applies to waits that start
    // afterwards.
    static SockTimeouts limits;
    return limits;
}

void StartupSockets() {}
void CleanupSockets() {}

std::uint32_t ResolveHost(const std::string& host) {
    // A NUL inside the name would silently resolve a shorter one.
    if (host.empty() || host.find('\0') != std::string::npos) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Asks for AF_INET only, so a name with just IPv6 addresses gives 0.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return 0;
    std::uint32_t address = 0;
    for (addrinfo* r = res; r; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
            address = reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(res);
    return address;
}

TSock::TSock(TSock&& other) noexcept
    : Handle(other.Handle), LastError(other.LastError), Pending(std::move(other.Pending)),
      PendingPos(other.PendingPos), Interrupt(other.Interrupt) {
    // A zero Handle makes the source's destructor close nothing; both sockets keep the same
    // Interrupt.
    other.Handle = 0;
    other.Pending.clear();
    other.PendingPos = 0;
}

TSock& TSock::operator=(TSock&& other) noexcept {
    if (this != &other) {
        // Closes the target's own descriptor first; the self-move check keeps it from closing the
        // one it is about to take.
        Close();
        Handle = other.Handle;
        LastError = other.LastError;
        Pending = std::move(other.Pending);
        PendingPos = other.PendingPos;
        Interrupt = other.Interrupt;
        other.Handle = 0;
        other.Pending.clear();
        other.PendingPos = 0;
    }
    return *this;
}

TSock::~TSock() { Close(); }

// 0 is turned into EIO so that a failure never leaves LastError at 0, which means no error.
void TSock::Fail(int error) { LastError = error != 0 ? error : EIO; }

bool TSock::Interrupted() {
    if (!Interrupt || !Interrupt->Raised()) return false;
    Fail(ECANCELED);
    return true;
}

int TSock::Wait(short events, int ms) {
    if (Interrupted()) return ECANCELED;
    return WaitReady(Handle, events, ms, Interrupt ? Interrupt->WakeFd : -1);
}

void TSock::Open() {
    // A socket still open here would leak its descriptor.
    if (Handle != 0) Close();
    LastError = 0;
    Pending.clear();
    PendingPos = 0;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        Fail(errno);
        return;
    }
    if (fd == 0) {
        // 0 means "no socket" here; move it off descriptor 0.
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        int error = errno;
        ::close(fd);
        if (moved < 0) {
            Fail(error);
            return;
        }
        fd = moved;
    }
    Handle = fd;
}

void TSock::Close() {
    if (Handle == 0) return;
    if (::close(Handle) != 0 && errno != EINTR) Fail(errno);
    Handle = 0;
}

void TSock::Reopen() {
    Close();
    Open();
}

bool TSock::Bind(std::uint32_t address, int port) {
    if (Handle == 0) {
        Fail(EBADF);
        return false;
    }
    sockaddr_in a = MakeAddress(address, port);
    if (::bind(Handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        Fail(errno);
        // The socket is gone after a failed bind, so Connect gives EBADF until Open is called
        // again.
        Close();
        return false;
    }
    return true;
}

bool TSock::Connect(std::uint32_t address, int port) {
    if (Handle == 0) {
        Fail(EBADF);
        return false;
    }
    if (Interrupted()) {
        Close();
        return false;
    }
    // Non-blocking only while connecting, so the wait can have a limit.
    int flags = ::fcntl(Handle, F_GETFL);
    int error = 0;
    if (flags < 0 || ::fcntl(Handle, F_SETFL, flags | O_NONBLOCK) < 0) {
        error = errno;
    } else {
        sockaddr_in a = MakeAddress(address, port);
        if (::connect(Handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            error = errno;
            // An EINTR from connect also leaves the attempt going on in the background, so both
            // cases wait for writability.
            if (error == EINPROGRESS || error == EINTR) {
                error = Wait(POLLOUT, SockLimits().ConnectMs);
                if (error == 0) {
                    int soError = 0;
                    socklen_t len = sizeof soError;
                    // Writable only means the attempt ended; SO_ERROR holds its result, such as
                    // ECONNREFUSED.
                    if (::getsockopt(Handle, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
                        soError = errno;
                    error = soError;
                }
            }
        }
        if (error == 0 && ::fcntl(Handle, F_SETFL, flags) < 0) error = errno;
    }
    if (error != 0) {
        Fail(error);
        Close();
        return false;
    }
    return true;
}

std::int64_t TSock::Send(const void* buffer, std::size_t length) {
    if (Handle == 0) {
        Fail(EBADF);
        return 0;
    }
    if (Interrupted()) return 0;
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    // Like one blocking send, but a peer that takes nothing for IoMs fails it.
    while (done < length) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT keeps the
        // call from blocking, so the wait below enforces IoMs.
        ssize_t n = ::send(Handle, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A send that returns 0 with data still left is taken as EIO.
        int error = (n < 0) ? errno : EIO;
        // The limit counts from each stall: any accepted bytes restart it, so a slow peer can keep
        // a long send going.
        if (error == EAGAIN || error == EWOULDBLOCK)
            error = Wait(POLLOUT, SockLimits().IoMs);
        if (error != 0) {
            Fail(error);
            // Gives 0 even when part of the data already went out.
            return 0;
        }
    }
    return static_cast<std::int64_t>(done);
}

void TSock::SendText(const std::string& text) { Send(text.data(), text.size()); }

std::int64_t TSock::Available() {
    if (Handle == 0) {
        Fail(EBADF);
        return 0;
    }
    int count = 0;
    if (::ioctl(Handle, FIONREAD, &count) != 0) {
        Fail(errno);
        return 0;
    }
    return count;
}

std::int64_t TSock::Recv(void* buffer, std::size_t size) {
    if (Handle == 0) {
        Fail(EBADF);
        return 0;
    }
    if (size == 0) return 0;
    for (;;) {
        // The wait ends on data, a closed peer or an error, so the receive below has something to
        // report.
        int error = Wait(POLLIN, SockLimits().IoMs);
        if (error != 0) {
            Fail(error);
            return 0;
        }
        ssize_t n = ::recv(Handle, buffer, size, MSG_DONTWAIT);
        // 0 is the peer's close and leaves LastError as it was, which tells it apart from a
        // failure.
        if (n >= 0) return n;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        Fail(errno);
        return 0;
    }
}

bool TSock::IsBroken() {
    if (PendingSize() > 0) return false;
    if (LastError != 0) return true;
    if (Handle == 0) {
        Fail(EBADF);
        return true;
    }
    // A zero-byte receive says nothing here; peek without waiting instead.
    for (;;) {
        char c;
        ssize_t n = ::recv(Handle, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return false;
        if (n == 0) return true;  // closed by the peer
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        Fail(errno);
        return true;
    }
}

bool TSock::FillPending() {
    // Only called with nothing pending, so dropping the consumed bytes loses nothing.
    Pending.clear();
    PendingPos = 0;
    // Once anything has failed, waiting on this connection again is pointless.
    if (LastError != 0) return false;
    std::int64_t want = Available();
    // Reads what is queued in one call, capped at kMaxRefill: 3 MB queued gives a 1 MB refill.
    // With nothing queued, one byte is asked for, so Recv waits for the first to arrive.
    if (want <= 0) want = 1;
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(want), kMaxRefill);
    Pending.resize(size);
    std::int64_t got = Recv(Pending.data(), size);
    Pending.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got > 0 && LastError == 0;
}

bool TSock::ReadByte(char& byte) {
    if (PendingSize() == 0 && !FillPending()) return false;
    byte = Pending[PendingPos++];
    return true;
}

std::string TSock::ReadLine() {
    std::string line;
    bool crSeen = false;
    for (;;) {
        if (PendingSize() == 0 && !FillPending()) return line;
        const char* begin = Pending.data() + PendingPos;
        std::size_t avail = PendingSize();
        // Searches only the unread bytes. Without an LF, all of them join the line and the loop
        // refills, so a line may span several receives.
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
        std::size_t seg = lf ? static_cast<std::size_t>(lf - begin) : avail;
        // Only the first CR of a line is dropped; any later one is kept.
        const char* cr = crSeen ? nullptr : static_cast<const char*>(std::memchr(begin, '\r', seg));
        if (cr) {
            crSeen = true;
            line.append(begin, static_cast<std::size_t>(cr - begin));
            // Bytes on both sides of the CR are kept: "a\rb\r\n" gives "ab\r".
            line.append(cr + 1, static_cast<std::size_t>(begin + seg - cr - 1));
        } else {
            line.append(begin, seg);
        }
        PendingPos += seg;
        if (lf) {
            ++PendingPos;
            return line;
        }
    }
}

std::int64_t TSock::ReadExact(void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    std::size_t want = static_cast<std::size_t>(count);
    // Pending bytes come first; the rest is received straight into the buffer, bypassing Pending.
    std::size_t placed = std::min(want, PendingSize());
    std::memcpy(out, Pending.data() + PendingPos, placed);
    PendingPos += placed;
    while (placed < want) {
        std::int64_t n = Recv(out + placed, want - placed);
        // Stops at the peer's close or a failure; a count below the one asked for shows it.
        if (n <= 0) break;
        placed += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(placed);
}

std::int64_t TSock::ReadExact(std::string& out, std::int64_t count) {
    if (count <= 0) return 0;
    std::size_t want = static_cast<std::size_t>(count);
    std::size_t placed = std::min(want, PendingSize());
    out.append(Pending.data() + PendingPos, placed);
    PendingPos += placed;
    // Received through a fixed block, so `out` grows only by what arrives.
    char block[kStringBlock];
    while (placed < want) {
        std::int64_t n = Recv(block, std::min(want - placed, sizeof block));
        if (n <= 0) break;
        out.append(block, static_cast<std::size_t>(n));
        placed += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(placed);
}

void TSock::ShutdownSend() {
    // Ends the sending side only, so the answer can still be read; the result is ignored.
    if (Handle != 0) ::shutdown(Handle, SHUT_WR);
}

void TSock::ShutdownBoth() {
    if (Handle != 0) ::shutdown(Handle, SHUT_RDWR);
}
