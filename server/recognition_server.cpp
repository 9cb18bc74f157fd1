#include "server/recognition_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <semaphore>
#include <thread>
#include <vector>

#include "server/face_align.h"
#include "server/gallery.h"
#include "server/html_pages.h"
#include "server/imaging/jpeg_codec.h"
#include "server/lbp_descriptor.h"
#include "server/result_store.h"
#include "server/upload_form.h"

namespace velmora::server {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJpeg = "image/jpeg";
constexpr int kPortraitQuality = 90;
constexpr std::size_t kMatchCount = 3;
constexpr std::size_t kLatestShown = 24;
constexpr const char* kSessionCookie = "vsid";
constexpr int kKeepAliveSeconds = 1;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomHex(int digits) {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < digits; ++i) out += kHex[random() & 15];
    return out;
}

// Host part of a Host header when it is a plain host name or address, with
// its port if one was given; empty for anything else, so nothing odd can
// reach the Location header.
std::string SafeHost(const std::string& host_header) {
    if (host_header.empty() || host_header.size() > 255) return {};
    const bool fine = std::all_of(host_header.begin(), host_header.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == ':' || c == '[' || c == ']';
    });
    return fine ? host_header : std::string();
}

bool HasPort(const std::string& host) {
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) return false;
    if (host.front() == '[') return bracket != std::string::npos && colon > bracket;
    return host.find(':') == colon;  // one colon: name:port; more: a bare IPv6 address
}

}  // namespace

struct RecognitionServer::State {
    ServerConfig config;
    httplib::Server http;
    Gallery gallery;
    ResultStore store;
    std::unique_ptr<std::counting_semaphore<>> recognitions;
    std::thread thread;
    std::mutex join_mutex;  // Stop() may come from a signal-handling thread and the destructor
    int port = 0;
    std::mutex mutex;  // guards started and stopped
    std::condition_variable stopped_cv;
    bool started = false;
    bool stopped = false;

    void Log(const std::string& line) const {
        if (config.log) config.log(line);
    }

    void Refuse(httplib::Response& res, int status, const std::string& message) const {
        res.status = status;
        res.set_content(ErrorPage(status, status == 400 ? "The photo was not accepted" : "Server error", message),
                        kHtml);
    }

    std::string ResultUrl(const httplib::Request& req, const std::string& id) const {
        std::string host = SafeHost(req.get_header_value("Host"));
        if (host.empty()) host = config.address == "0.0.0.0" || config.address.empty() ? "127.0.0.1" : config.address;
        if (host.find(':') != std::string::npos && host.front() != '[' && !HasPort(host)) {
            std::string bracketed = "[";  // a bare IPv6 address
            bracketed += host;
            bracketed += ']';
            host = bracketed;
        }
        // The Velmora client names the host without the port, so add ours.
        if (!HasPort(host)) {
            host += ':';
            host += std::to_string(port);
        }
        return "http://" + host + "/cgi-bin/index/k/" + id;
    }

    void Upload(const httplib::Request& req, httplib::Response& res) {
        const auto begun = std::chrono::steady_clock::now();
        std::vector<FormField> fields;
        for (const auto& [name, part] : req.files) fields.push_back({name, part.content});
        const UploadFormCheck form = ReadUploadForm(fields);
        if (!form.ok) {
            Log("upload refused: " + form.problem);
            return Refuse(res, 400, form.problem);
        }
        NormalisedFace face;
        {
            // Decoding holds the most memory; only a few photos at a time.
            struct Slot {
                std::counting_semaphore<>& s;
                explicit Slot(std::counting_semaphore<>& sem) : s(sem) { s.acquire(); }
                ~Slot() { s.release(); }
            } slot(*recognitions);
            face = NormalisePhoto(form.form.photo, form.form.eyes, config.photo_limits);
        }
        if (face.problem != PhotoProblem::None) {
            Log(std::string("upload refused: ") + PhotoProblemText(face.problem));
            return Refuse(res, 400, PhotoProblemText(face.problem));
        }
        const FaceDescriptor descriptor = DescribeFace(face.face);
        ResultRecord record;
        record.id = NewResultId();
        record.created_ms = NowMs();
        record.gender = form.form.gender;
        for (const StarMatch& m : RankStars(gallery, descriptor, form.form.gender, kMatchCount))
            record.matches.push_back({gallery.stars[m.star].slug, m.distance});
        const std::string portrait = EncodeJpeg(face.portrait, kPortraitQuality);
        std::string error;
        if (portrait.empty() || !SaveResult(store, record, portrait, &error)) {
            Log("upload failed: " + (portrait.empty() ? std::string("cannot encode the portrait") : error));
            return Refuse(res, 500, "The result could not be stored. Please try again later.");
        }
        const std::string location = ResultUrl(req, record.id);
        res.status = 302;
        res.set_header("Location", location);
        res.set_content(RedirectPage(location), kHtml);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        std::string names;
        for (const auto& m : record.matches) names += (names.empty() ? "" : ", ") + m.slug;
        Log("upload " + record.id + " (" + std::to_string(face.photo_width) + "x" + std::to_string(face.photo_height) +
            ", " + std::to_string(ms.count()) + " ms): " + names);
    }

    void Routes() {
        http.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(HomePage(), kHtml); });
        http.Get("/velmora",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content(ProductPage(), kHtml); });
        http.Get("/support", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(SupportPage(config.support_mail), kHtml);
        });
        http.Get("/req.php", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(PhoneServicePage(req.get_param_value("account"), req.get_param_value("image")), kHtml);
        });
        // The probe: the path ends in "&z=u2" with no question mark.
        http.Get(R"(/cgi-bin/index/u/.*)", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Cookie").find(std::string(kSessionCookie) + "=") == std::string::npos)
                res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + RandomHex(16) + "; Path=/; HttpOnly");
            res.set_content(ServiceReadyPage(), kHtml);
        });
        http.Post("/cgi-bin/index/u/", [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
        http.Get(R"(/cgi-bin/index/k/([0-9a-f]{20}))", [this](const httplib::Request& req, httplib::Response& res) {
            ResultRecord r;
            if (!LoadResult(store, req.matches[1].str(), r)) return Refuse(res, 404, "There is no such result.");
            res.set_content(ResultPage(r, gallery), kHtml);
        });
        http.Get(R"(/cgi-bin/index/wp2/([0-9a-f]{20}))", [this](const httplib::Request& req, httplib::Response& res) {
            ResultRecord r;
            if (!LoadResult(store, req.matches[1].str(), r)) return Refuse(res, 404, "There is no such result.");
            res.set_content(PhoneResultPage(r, gallery), kHtml);
        });
        http.Get(R"(/cgi-bin/index/v/([0-9a-f]{20})\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string jpeg;
            if (!LoadPortrait(store, req.matches[1].str(), jpeg)) return Refuse(res, 404, "There is no such portrait.");
            res.set_content(jpeg, kJpeg);
        });
        http.Get(R"(/stars/([a-z0-9-]{1,64})\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            const GalleryStar* star = FindStar(gallery, req.matches[1].str());
            if (!star) return Refuse(res, 404, "There is no such star.");
            res.set_header("Cache-Control", "max-age=86400");
            res.set_content(std::string(star->jpeg), kJpeg);
        });
        http.Get(R"(/cgi-bin/index/s/?)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(GalleryPage(gallery), kHtml);
        });
        http.Get(R"(/cgi-bin/index/h/?)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-cache");
            res.set_content(LatestResultsPage(LatestResults(store, kLatestShown), gallery), kHtml);
        });
        // Nothing a handler throws (running out of memory, say) reaches the
        // answer's headers; the user sees a plain error page.
        http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            Log("a request failed inside the server");
            Refuse(res, 500, "The server could not handle this request.");
        });
        // Every refusal is a short page; an over-long body is a bad request
        // like any other bad upload, and carries no Location.
        http.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request&, httplib::Response& res) {
                if (res.status == 413) {
                    res.status = 400;
                    res.body.clear();
                    res.set_content(ErrorPage(400, "The photo was not accepted",
                                              "The upload is larger than 20 megabytes."),
                                    kHtml);
                } else if (res.body.empty()) {
                    const bool missing = res.status == 404;
                    res.set_content(ErrorPage(res.status, missing ? "Not found" : "Bad request",
                                              missing ? "There is no page at this address."
                                                      : "The request could not be understood."),
                                    kHtml);
                }
                return httplib::Server::HandlerResponse::Handled;
            }));
    }
};

RecognitionServer::RecognitionServer(ServerConfig config) : state_(std::make_unique<State>()) {
    state_->config = std::move(config);
}

RecognitionServer::~RecognitionServer() { Stop(); }

bool RecognitionServer::Start(std::string* error) {
    State& s = *state_;
    if (s.started) {
        if (error) *error = "already started";
        return false;
    }
    if (!LoadGallery(s.gallery, error)) return false;
    if (!OpenResultStore(s.store, s.config.data_dir, s.config.max_results, error)) return false;
    int slots = s.config.recognitions;
    if (slots <= 0) slots = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    s.recognitions = std::make_unique<std::counting_semaphore<>>(slots);
    const int threads = std::max(2, s.config.threads);
    s.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.http.set_payload_max_length(s.config.max_body_bytes);
    // An idle kept-alive connection holds a worker, and stopping waits for
    // it: keep the idle time short. The Velmora client closes after every
    // answer anyway; a browser loads a page with its pictures well within it.
    s.http.set_keep_alive_timeout(kKeepAliveSeconds);
    // cpp-httplib sets SO_REUSEPORT, which lets a second server bind the same
    // port and take a share of the requests (result pages then go missing).
    // SO_REUSEADDR alone still allows a quick restart.
    s.http.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.Routes();

    s.port = s.config.port == 0 ? s.http.bind_to_any_port(s.config.address)
                                : (s.http.bind_to_port(s.config.address, s.config.port) ? s.config.port : -1);
    if (s.port <= 0) {
        if (error) *error = "cannot listen on " + s.config.address + " port " + std::to_string(s.config.port);
        return false;
    }
    {
        std::lock_guard lock(s.mutex);
        s.started = true;
    }
    s.thread = std::thread([&s] {
        s.http.listen_after_bind();
        std::lock_guard lock(s.mutex);
        s.stopped = true;
        s.stopped_cv.notify_all();
    });
    // stop() only takes effect once the server runs; wait for that.
    while (!s.http.is_running()) {
        {
            std::lock_guard lock(s.mutex);
            if (s.stopped) {
                if (error) *error = "the server stopped at once";
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.Log("serving http://" + s.config.address + ":" + std::to_string(s.port) + "/ with " +
          std::to_string(s.gallery.stars.size()) + " stars; results in " + s.config.data_dir);
    return true;
}

int RecognitionServer::port() const { return state_->port; }

void RecognitionServer::Stop() {
    State& s = *state_;
    s.http.stop();
    std::lock_guard lock(s.join_mutex);
    if (s.thread.joinable() && s.thread.get_id() != std::this_thread::get_id()) s.thread.join();
}

void RecognitionServer::Wait() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopped_cv.wait(lock, [&] { return !s.started || s.stopped; });
}

}  // namespace velmora::server
