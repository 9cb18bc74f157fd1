#pragma once
// What one client may ask of the server's HTTP layer. Each limit is checked
// before the bytes it limits are read; the times are settings so that tests
// need not wait for them.
#include <chrono>
#include <cstddef>

namespace velmora::server {

constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;      // beyond: 414
constexpr std::size_t kMaxHeaderBlockBytes = 64 * 1024;     // request line and headers; beyond: 431
constexpr std::size_t kMaxHeaderCount = 100;                 // beyond: 431
constexpr std::size_t kMaxBodyBytes = 20u * 1024 * 1024;     // however framed; beyond: 413
constexpr std::chrono::seconds kRequestTime{30};             // first byte to last byte of a request
constexpr std::chrono::seconds kIdleTime{5};                 // a kept connection waiting for its next request
constexpr std::size_t kMaxConnections = 1000;
constexpr std::size_t kMaxConnectionsPerAddress = 32;
constexpr int kListenBacklog = 511;
constexpr std::chrono::seconds kStopTime{2};                 // SIGTERM to exit, whatever the clients do

struct HttpLimits {
    std::size_t max_request_line = kMaxRequestLineBytes;
    std::size_t max_header_block = kMaxHeaderBlockBytes;
    std::size_t max_header_count = kMaxHeaderCount;
    std::size_t max_body = kMaxBodyBytes;
    std::chrono::milliseconds request_time = kRequestTime;
    std::chrono::milliseconds idle_time = kIdleTime;
    std::size_t max_connections = kMaxConnections;
    std::size_t max_connections_per_address = kMaxConnectionsPerAddress;
};

}  // namespace velmora::server
