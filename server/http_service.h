#pragma once
// HTTP/1.1 for the recognition server: one network thread serves every
// connection (slow and idle clients cost a socket and a few kilobytes, not a
// thread), requests are read within the limits of http_limits.h, and each
// whole request is handed to a small pool of handler threads. Answers on one
// connection go out in the order of its requests.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http_limits.h"

namespace velmora::server {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent
    std::string path;    // the target before any '?', percent-decoded
    std::string query;   // after the '?', as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // First value of the header, any letter case; empty when absent.
    std::string Header(std::string_view name) const;
};

struct HttpAnswer {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type and Content-Length
    std::string body;
};

struct HttpServiceConfig {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port
    HttpLimits limits;
    int handler_threads = 16;
    // Runs on a handler thread for every whole request.
    std::function<HttpAnswer(const HttpRequest&)> handle;
    // The page for a request the HTTP layer itself refuses (400, 408, 413,
    // 414, 431, 503); runs on the network thread, so it must be quick.
    std::function<HttpAnswer(int status)> refusal;
};

struct HttpServiceState;

class HttpService {
public:
    explicit HttpService(HttpServiceConfig config);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds and starts the network thread; false with a reason on failure.
    bool Start(std::string* error);
    int port() const;
    // Closes every connection at once, waits for running handlers, joins.
    // Safe to call more than once.
    void Stop();

private:
    std::unique_ptr<HttpServiceState> state_;
};

// The reason phrase of a status code this server sends.
const char* StatusText(int status);

}  // namespace velmora::server
