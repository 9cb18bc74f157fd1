/*
 * Serves HTTP/1.1 on one network thread that runs an io_context. The acceptor applies the
 * connection limits and wraps each admitted socket in a shared Connection. A Connection reads into
 * its buffer, feeds a Beast request parser that enforces the byte and header limits, and sends 100
 * Continue when asked. It then hands each whole request to the handler pool and posts the answer
 * back to the network thread for writing. Counters, the per-address map and the connection set
 * live in HttpServiceState and are touched only on the network thread. Start must come before
 * port(), and Stop runs at most once.
 */
#include "server/http_service.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "server/url_parts.h"

namespace velmora::server {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// The most one read asks for. Read shrinks it while the header is incomplete.
constexpr std::size_t kReadChunk = 64 * 1024;
// After a refusal the client may still be sending; its bytes are read and
// dropped for a moment so the answer is not lost to a connection reset.
constexpr std::chrono::milliseconds kLingerTime{1500};

// Lengths must match first; each byte goes through unsigned char so tolower never sees a negative
// value. "Expect" and "EXPECT" compare equal.
bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Collects one request from Beast's parser, counting the headers and the
// body bytes however the body is framed.
class RequestParser : public http::basic_parser<true> {
public:
    // Beast's header limit is 32-bit, so larger settings are clamped. With eager, one put call
    // runs on from the header into the body.
    RequestParser(HttpRequest& request, const HttpLimits& limits) : request_(request), limits_(limits) {
        header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits.max_header_block, UINT32_MAX)));
        body_limit(limits.max_body);
        eager(true);
    }

    // Set when the parser stops for these reasons, so Feed can choose 431 or 413 even when the
    // error code alone would not tell.
    bool too_many_headers = false;
    bool body_too_large = false;

private:
    void on_request_impl(http::verb, boost::beast::string_view method, boost::beast::string_view target, int,
                         error_code&) override {
        request_.method.assign(method.data(), method.size());
        request_.target.assign(target.data(), target.size());
    }
    // The base class requires this callback; reaching it is reported as a bad version.
    void on_response_impl(int, boost::beast::string_view, int, error_code& ec) override {
        ec = http::error::bad_version;
    }
    void on_field_impl(http::field, boost::beast::string_view name, boost::beast::string_view value,
                       error_code& ec) override {
        // Checked before storing, so with the default of 100 the 101st header stops the parse with
        // 431.
        if (request_.headers.size() >= limits_.max_header_count) {
            too_many_headers = true;
            ec = http::error::header_limit;
            return;
        }
        request_.headers.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
    }
    void on_header_impl(error_code&) override {}
    // A declared Content-Length over the limit is refused before any body byte is read; for
    // example, 25 MiB against 20 MiB gives 413. Otherwise the exact size is reserved.
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override {
        if (length && *length > limits_.max_body) {
            body_too_large = true;
            ec = http::error::body_limit;
            return;
        }
        if (length) request_.body.reserve(static_cast<std::size_t>(*length));
    }
    std::size_t on_body_impl(boost::beast::string_view body, error_code& ec) override { return Take(body, ec); }
    void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view, error_code& ec) override {
        // Each chunk is refused from its declared size alone. The subtraction cannot wrap because
        // Take keeps body.size() at most max_body.
        if (size > limits_.max_body - request_.body.size()) {
            body_too_large = true;
            ec = http::error::body_limit;
        }
    }
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, error_code& ec) override {
        return Take(body, ec);
    }
    void on_finish_impl(error_code&) override {}

    // Returning 0 together with an error makes the parser stop rather than skip the bytes.
    std::size_t Take(boost::beast::string_view body, error_code& ec) {
        if (body.size() > limits_.max_body - request_.body.size()) {
            body_too_large = true;
            ec = http::error::body_limit;
            return 0;
        }
        request_.body.append(body.data(), body.size());
        return body.size();
    }

    HttpRequest& request_;
    const HttpLimits& limits_;
};

// Content-Length always gives the real body size, even when the body is left out for HEAD.
// Connection: close is added only when the connection will not be reused.
std::string Serialise(const HttpAnswer& answer, bool with_body, bool keep_alive) {
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + StatusText(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
    if (!answer.content_type.empty()) out += "Content-Type: " + answer.content_type + "\r\n";
    out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    if (!keep_alive) out += "Connection: close\r\n";
    out += "\r\n";
    if (with_body) out += answer.body;
    return out;
}

}  // namespace

struct Connection;

// A linear scan that returns the first matching header, so repeated headers after it are not seen.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (SameNoCase(n, name)) return v;
    return {};
}

// Any code not listed here gets "Unknown".
const char* StatusText(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
    }
    return "Unknown";
}

struct HttpServiceState {
    HttpServiceConfig config;
    // Touched on the network thread only (and after it has ended); they
    // outlive the io_context, whose pending handlers may hold connections.
    std::size_t open = 0;
    std::map<std::string, std::size_t> per_address;
    std::set<Connection*> connections;

    // The concurrency hint of 1 matches the single thread that runs it.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    // Built in Start with the configured thread count, then stopped and joined in Stop.
    std::optional<asio::thread_pool> handlers;
    std::thread thread;
    std::mutex stop_mutex;
    bool stopped = false;
    int port = 0;
    // Delays the next accept after an accept error.
    asio::steady_timer accept_pause{io};

    void Accept();
    void OnAccept(const error_code& ec, tcp::socket socket);
};

// One client connection; lives on the network thread, held by the pending
// operations' handlers.
struct Connection : std::enable_shared_from_this<Connection> {
    // OnAccept has already raised open and per_address; the destructor lowers them, and the set
    // lets Stop reach every live connection.
    Connection(HttpServiceState& s, tcp::socket sock, std::string addr)
        : state(s), socket(std::move(sock)), address(std::move(addr)), timer(s.io) {
        state.connections.insert(this);
    }
    ~Connection() {
        state.connections.erase(this);
        --state.open;
        if (--state.per_address[address] == 0) state.per_address.erase(address);
    }

    HttpServiceState& state;
    tcp::socket socket;
    std::string address;
    asio::steady_timer timer;
    // Each Deadline or NoDeadline bumps this. A timer completion that carries an older number is
    // ignored even if it finished before the cancel reached it. For example, Deadline takes 3 and
    // NoDeadline makes it 4, so the wait for 3 closes nothing.
    unsigned timer_generation = 0;
    boost::beast::flat_buffer buffer;
    HttpRequest request;
    std::optional<RequestParser> parser;
    bool request_begun = false;
    // Counts only bytes the parser consumed before the header was done; HeaderTooLong adds the
    // unparsed buffer to it.
    std::size_t header_bytes = 0;  // of this request, taken by the parser
    bool continue_sent = false;
    bool closing = false;
    std::string out;

    const HttpLimits& limits() const { return state.config.limits; }

    void Begin() {
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        NextRequest();
    }

    // Setting closing first and cancelling the timer before closing keeps repeated calls harmless.
    void Close() {
        if (closing && !socket.is_open()) return;
        closing = true;
        error_code ignored;
        timer.cancel();
        socket.close(ignored);
    }

    // The connection is closed when the time runs out, whatever it waits for.
    void Deadline(Clock::duration after) {
        const unsigned generation = ++timer_generation;
        timer.expires_after(after);
        timer.async_wait([self = shared_from_this(), generation](const error_code& ec) {
            if (!ec && generation == self->timer_generation) self->Close();
        });
    }
    void NoDeadline() {
        ++timer_generation;
        timer.cancel();
    }

    // The parser keeps a reference to request, so request is reset before the parser is rebuilt.
    // Leftover pipelined bytes are parsed at once, without a read.
    void NextRequest() {
        request = HttpRequest{};
        parser.emplace(request, limits());
        continue_sent = false;
        header_bytes = 0;
        // Pipelined bytes already here start the next request's clock.
        request_begun = buffer.size() > 0;
        Deadline(request_begun ? limits().request_time : limits().idle_time);
        if (request_begun) Feed();
        else Read();
    }

    // Allowing one byte past the header limit lets HeaderTooLong see the overflow. For example,
    // with a limit of 65536, 60000 parsed and 5000 buffered, room is 65537 - 65000 = 537. Once the
    // cap is reached, reads take one byte at a time.
    void Read() {
        // Until the header is complete, never hold more than its limit.
        std::size_t room = kReadChunk;
        if (!parser->is_header_done()) {
            const std::size_t cap = limits().max_header_block + 1, held = header_bytes + buffer.size();
            room = cap > held ? std::min(room, cap - held) : 1;
        }
        socket.async_read_some(buffer.prepare(room), [self = shared_from_this()](const error_code& ec, std::size_t n) {
            self->OnRead(ec, n);
        });
    }

    // The first byte of a request switches the connection from the idle clock to the request
    // clock.
    void OnRead(const error_code& ec, std::size_t n) {
        if (ec) return Close();
        buffer.commit(n);
        if (!request_begun) {
            request_begun = true;
            Deadline(limits().request_time);
        }
        Feed();
    }

    // Beast takes the request line and each header line as soon as it is
    // whole, so the sizes are counted here over the whole header.
    bool RequestLineTooLong() const {
        if (header_bytes > 0 || parser->is_header_done()) return false;
        const auto* data = static_cast<const char*>(buffer.data().data());
        const std::string_view seen(data, std::min(buffer.size(), limits().max_request_line + 2));
        return seen.find('\n') == std::string_view::npos && buffer.size() > limits().max_request_line;
    }
    bool HeaderTooLong() const {
        return !parser->is_header_done() && header_bytes + buffer.size() > limits().max_header_block;
    }

    // Loops until the request is whole, a refusal goes out, or more bytes are needed. When the
    // header completes in this pass, a requested 100 Continue goes out before the next read. Error
    // codes and parser flags map to 431, 413, or else 400.
    void Feed() {
        for (;;) {
            if (RequestLineTooLong()) return Refuse(414);
            if (HeaderTooLong()) return Refuse(431);
            const bool header_was_done = parser->is_header_done();
            error_code ec;
            const std::size_t used = parser->put(buffer.data(), ec);
            buffer.consume(used);
            if (!header_was_done) header_bytes += used;
            if (ec == http::error::need_more) {
                if (parser->is_header_done() && !header_was_done && !ContinueIfAsked()) return;
                return Read();
            }
            if (ec) {
                if (parser->too_many_headers || ec == http::error::header_limit) return Refuse(431);
                if (parser->body_too_large || ec == http::error::body_limit) return Refuse(413);
                return Refuse(400);
            }
            if (parser->is_done()) return Dispatch();
            if (parser->is_header_done() && !header_was_done && !ContinueIfAsked()) return;
            if (used == 0 || buffer.size() == 0) return Read();
        }
    }

    // A client that asks before sending its body gets the go-ahead. Returns
    // false when that write took over.
    bool ContinueIfAsked() {
        if (continue_sent || !SameNoCase(request.Header("Expect"), "100-continue")) return true;
        continue_sent = true;
        out = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(socket, asio::buffer(out), [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (ec) return self->Close();
            self->Feed();
        });
        return false;
    }

    // The deadline is dropped, so the handler's run time is not limited. No read happens until the
    // answer is written, which keeps answers in request order. The handler runs on the pool, and
    // its answer is posted back so that writing stays on the network thread.
    void Dispatch() {
        NoDeadline();
        const bool keep_alive = parser->keep_alive();
        const bool head = request.method == "HEAD";
        const std::size_t question = request.target.find('?');
        request.path = DecodeUrlPart(std::string_view(request.target).substr(0, question), false);
        if (question != std::string::npos) request.query = request.target.substr(question + 1);
        asio::post(*state.handlers, [self = shared_from_this(), keep_alive, head] {
            HttpAnswer answer = self->state.config.handle(self->request);
            asio::post(self->state.io, [self, answer = std::move(answer), keep_alive, head]() mutable {
                self->Write(Serialise(answer, !head, keep_alive), keep_alive);
            });
        });
    }

    // A refusal always carries its body and ends the connection.
    void Refuse(int status) { Write(Serialise(state.config.refusal(status), true, false), false); }

    // The bytes are kept in out so the buffer outlives the asynchronous write. Nothing is written
    // after Close.
    void Write(std::string bytes, bool keep_alive) {
        if (!socket.is_open()) return;
        out = std::move(bytes);
        Deadline(limits().request_time);  // a client that does not read its answer
        asio::async_write(socket, asio::buffer(out),
                          [self = shared_from_this(), keep_alive](const error_code& ec, std::size_t) {
                              if (ec) return self->Close();
                              // Bytes already pipelined in the buffer become the next request.
                              if (keep_alive) return self->NextRequest();
                              self->Linger();
                          });
    }

    // Half-closes and reads for kLingerTime; the deadline then closes the socket.
    void Linger() {
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        Deadline(kLingerTime);
        Drain();
    }
    // Received bytes are thrown away; the loop ends on a read error, EOF or the linger deadline.
    void Drain() {
        buffer.clear();
        socket.async_read_some(buffer.prepare(kReadChunk), [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (ec) return self->Close();
            self->Drain();
        });
    }
};

void HttpServiceState::Accept() {
    acceptor.async_accept([this](const error_code& ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

// operation_aborted or a closed acceptor means Stop is running, so accepting ends. Other errors
// retry after 50 ms. A peer whose address cannot be read is refused like one over the limits.
void HttpServiceState::OnAccept(const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
        // Out of file descriptors, say: try again shortly rather than spin.
        accept_pause.expires_after(std::chrono::milliseconds(50));
        accept_pause.async_wait([this](const error_code& wait_ec) {
            if (!wait_ec) Accept();
        });
        return;
    }
    error_code addr_ec;
    const auto peer = socket.remote_endpoint(addr_ec);
    std::string address = addr_ec ? std::string() : peer.address().to_string();
    const HttpLimits& limits = config.limits;
    auto known = per_address.find(address);
    const std::size_t from_address = known == per_address.end() ? 0 : known->second;
    if (addr_ec || open >= limits.max_connections || from_address >= limits.max_connections_per_address) {
        error_code ignored;
        socket.close(ignored);  // refused at once: the client may try again
    } else {
        ++open;
        ++per_address[address];
        std::make_shared<Connection>(*this, std::move(socket), std::move(address))->Begin();
    }
    Accept();
}

HttpService::HttpService(HttpServiceConfig config) : state_(std::make_unique<HttpServiceState>()) {
    state_->config = std::move(config);
}

HttpService::~HttpService() { Stop(); }

// A literal address is used as is; otherwise the first resolved address is used. With port 0,
// port() reports the port the system chose. At least one handler thread is always created.
bool HttpService::Start(std::string* error) {
    HttpServiceState& s = *state_;
    error_code ec;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    asio::ip::address address = asio::ip::make_address(s.config.address, ec);
    if (ec) {
        tcp::resolver resolver(s.io);
        const auto found = resolver.resolve(s.config.address, "", ec);
        if (ec || found.empty()) return fail("cannot resolve " + s.config.address);
        address = found.begin()->endpoint().address();
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(s.config.port));
    s.acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: a quick restart, never a second server on the port.
    if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(kListenBacklog, ec);
    if (ec) return fail("cannot listen on " + s.config.address + " port " + std::to_string(s.config.port));
    s.port = s.acceptor.local_endpoint().port();
    s.handlers.emplace(static_cast<std::size_t>(std::max(1, s.config.handler_threads)));
    s.Accept();
    s.thread = std::thread([&s] { s.io.run(); });
    return true;
}

int HttpService::port() const { return state_->port; }

// The mutex and flag make later calls return at once. The closing work is posted so that it runs
// on the network thread. A call from the network thread itself detaches instead of joining itself.
// The final restart and poll run the completions that still hold connections, so each Connection
// is destroyed while the state still exists.
void HttpService::Stop() {
    HttpServiceState& s = *state_;
    std::lock_guard lock(s.stop_mutex);
    if (s.stopped) return;
    s.stopped = true;
    asio::post(s.io, [&s] {
        error_code ignored;
        s.acceptor.close(ignored);
        s.accept_pause.cancel();
        for (Connection* c : s.connections) c->Close();
        s.io.stop();
    });
    if (s.thread.joinable()) {
        if (s.thread.get_id() == std::this_thread::get_id()) s.thread.detach();
        else s.thread.join();
    }
    if (s.handlers) {
        s.handlers->stop();
        s.handlers->join();
    }
    // The handlers of the cancelled operations release their connections.
    s.io.restart();
    s.io.poll();
}

}  // namespace velmora::server
