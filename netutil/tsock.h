#pragma once
// A blocking IPv4 TCP client socket with a read-ahead buffer, so that an
// answer can be read line by line, then by count or to the end.
//
// Failures never throw: a failed call records its errno in LastError and the
// operation gives 0, false or an empty result. LastError stays set until the
// next Open.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Time limits of every socket, in one place so tests can shorten them.
struct SockTimeouts {
    int ConnectMs = 15000;  // connecting gives up after this long
    int IoMs = 30000;       // a send or receive with no progress for this long fails (ETIMEDOUT)
};
SockTimeouts& SockLimits();

// Nothing to start or clean up for POSIX sockets; kept for the call order of
// the worker's owner.
void StartupSockets();
void CleanupSockets();

// IPv4 address (network byte order) of a host name or dotted address; the
// first address found, or 0 when the name does not resolve.
std::uint32_t ResolveHost(const std::string& host);

// Lets another thread end the waits of the sockets that watch it: once
// raised, every wait of theirs returns at once and every later connect,
// send and receive fails with ECANCELED. It stays raised for good.
struct SockInterrupt {
    SockInterrupt();
    ~SockInterrupt();
    SockInterrupt(const SockInterrupt&) = delete;
    SockInterrupt& operator=(const SockInterrupt&) = delete;

    // Any thread.
    void Raise();
    bool Raised() const { return raised_.load(std::memory_order_acquire); }

    int WakeFd = -1;  // readable once raised; -1 when none could be had

private:
    std::atomic<bool> raised_{false};
};

struct TSock {
    int Handle = 0;     // the socket; 0 means none
    int LastError = 0;  // errno of the last failed call since Open; 0 when none
    // Received bytes; those from PendingPos on are not consumed yet.
    std::string Pending;
    std::size_t PendingPos = 0;
    // Watched by every wait when set; not owned, kept across Open and Close.
    const SockInterrupt* Interrupt = nullptr;

    TSock() = default;
    TSock(const TSock&) = delete;
    TSock& operator=(const TSock&) = delete;
    TSock(TSock&& other) noexcept;
    TSock& operator=(TSock&& other) noexcept;
    ~TSock();  // Close

    // A fresh unconnected socket: LastError 0, Pending empty.
    void Open();
    // Closes the socket; Handle becomes 0 in every case.
    void Close();
    // Close, then Open.
    void Reopen();
    // Address in network byte order, port in host byte order. A failure
    // records the error, closes the socket and gives false.
    bool Bind(std::uint32_t address, int port);
    bool Connect(std::uint32_t address, int port);

    // Sends the bytes (MSG_NOSIGNAL); gives the count accepted, 0 on failure.
    std::int64_t Send(const void* buffer, std::size_t length);
    void SendText(const std::string& text);
    // Bytes waiting to be received; 0 on failure.
    std::int64_t Available();
    // One receive; 0 when the peer has closed the connection or on failure.
    std::int64_t Recv(void* buffer, std::size_t size);

    // Whether the connection is unusable: false while bytes are pending, true
    // when LastError is set, otherwise a non-blocking probe decides (closed by
    // the peer or an error pending).
    bool IsBroken();
    // Next byte of the stream; false when none can be had.
    bool ReadByte(char& byte);
    // Next line without its LF; the first CR of the line is dropped. A line
    // cut by the end of the connection comes back as far as it got.
    std::string ReadLine();
    // Up to count bytes of the stream into buffer; gives the number placed.
    std::int64_t ReadExact(void* buffer, std::int64_t count);
    // The same, appending to `out`; memory grows only with the bytes received.
    std::int64_t ReadExact(std::string& out, std::int64_t count);

    void ShutdownSend();
    void ShutdownBoth();

    // Bytes received and not yet consumed.
    std::size_t PendingSize() const { return Pending.size() - PendingPos; }

private:
    bool FillPending();
    // Whether the interrupt is raised; records ECANCELED when it is.
    bool Interrupted();
    // Waits until the socket is ready for `events` or the interrupt is
    // raised; 0 when ready, else an errno.
    int Wait(short events, int ms);
    void Fail(int error);
};
