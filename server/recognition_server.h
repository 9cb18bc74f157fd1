#pragma once
// The reference recognition server: the look-alike protocol the Velmora
// client speaks (probe, upload, result page, pictures) and the small web
// pages its link buttons open, served over HTTP/1.1 (http_service.h).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/face_normaliser.h"
#include "server/http_limits.h"

namespace velmora::server {

struct ServerConfig {
    std::string address = "127.0.0.1";
    int port = 8317;  // 0: any free port (see RecognitionServer::port)
    std::string data_dir;
    std::size_t max_results = 1000;
    HttpLimits limits;
    PhotoLimits photo_limits;
    int threads = 16;  // requests handled at once (connections wait without a thread)
    int recognitions = 0;  // photos decoded at once; 0: one per processor, at least 2
    std::string support_mail;
    // Told one line per upload and per start/stop; may stay empty.
    std::function<void(const std::string&)> log;
};

class RecognitionServer {
public:
    explicit RecognitionServer(ServerConfig config);
    ~RecognitionServer();
    RecognitionServer(const RecognitionServer&) = delete;
    RecognitionServer& operator=(const RecognitionServer&) = delete;

    // Loads the gallery, opens the data folder, binds and starts serving on
    // a thread of its own. False with a reason when any of that fails.
    bool Start(std::string* error);
    // The port bound (useful with port 0).
    int port() const;
    // Stops accepting, closes every connection, cuts short a photo being
    // decoded, and joins the threads. Safe to call more than once and from
    // any thread.
    void Stop();
    // Blocks until the server has stopped.
    void Wait();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmora::server
