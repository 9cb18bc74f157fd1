/*
 * Serves the pages, pictures and photo uploads of the recognition service over HTTP, with all
 * server data held in a State. Start loads the gallery, opens the result store and sizes the
 * semaphore that bounds concurrent photo normalisation; only then does it start the HttpService,
 * whose handler is State::Handle. Handle sends GET and HEAD to Get, which routes by path to pages,
 * stored results and pictures. It sends a POST to the upload path to Upload, which checks the
 * form, normalises the face, ranks the stars, saves the result and redirects to it. Stop raises
 * the stopping flag, stops the service and wakes Wait.
 */
#include "server/recognition_server.h"

#include <algorithm>
#include <atomic>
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
#include "server/http_service.h"
#include "server/imaging/jpeg_codec.h"
#include "server/lbp_descriptor.h"
#include "server/multipart_form.h"
#include "server/result_store.h"
#include "server/upload_form.h"
#include "server/url_parts.h"

namespace velmora::server {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJpeg = "image/jpeg";
constexpr int kPortraitQuality = 90;
// Each stored result keeps at most this many best-ranked stars.
constexpr std::size_t kMatchCount = 3;
constexpr std::size_t kLatestShown = 24;
constexpr const char* kSessionCookie = "vsid";

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each digit comes from the low four bits of one random_device draw; a fresh device is made on
// every call.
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
    // Only letters, digits, '.', '-', ':' and brackets pass, up to 255 characters. So
    // "localhost:8080" is kept, while a header holding a slash, blank or CR becomes empty.
    if (host_header.empty() || host_header.size() > 255) return {};
    const bool fine = std::all_of(host_header.begin(), host_header.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == ':' || c == '[' || c == ']';
    });
    return fine ? host_header : std::string();
}

// Expects a non-empty host, since front() is read. "[::1]:8080" and "host:80" have a port; "[::1]"
// and a bare "::1" do not.
bool HasPort(const std::string& host) {
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) return false;
    if (host.front() == '[') return bracket != std::string::npos && colon > bracket;
    return host.find(':') == colon;  // one colon: name:port; more: a bare IPv6 address
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The id in "<prefix><20 hex digits><suffix>"; empty when the path is not so.
std::string IdIn(std::string_view path, std::string_view prefix, std::string_view suffix) {
    // The path must be exactly prefix, 20 characters and suffix, and IsResultId must accept those
    // 20. So "/cgi-bin/index/v/<id>.jpg" yields the id, while a single extra character yields
    // empty.
    if (!StartsWith(path, prefix) || path.size() != prefix.size() + 20 + suffix.size() ||
        path.substr(prefix.size() + 20) != suffix)
        return {};
    const std::string id(path.substr(prefix.size(), 20));
    return IsResultId(id) ? id : std::string();
}

// The slug in "/stars/<slug>.jpg": 1 to 64 of a-z, 0-9 and '-'.
std::string StarSlugIn(std::string_view path) {
    constexpr std::string_view prefix = "/stars/", suffix = ".jpg";
    // At least one character must sit between "/stars/" and ".jpg".
    if (!StartsWith(path, prefix) || path.size() < prefix.size() + 1 + suffix.size() ||
        path.substr(path.size() - suffix.size()) != suffix)
        return {};
    const std::string_view slug = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    const bool fine = slug.size() <= 64 && std::all_of(slug.begin(), slug.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                      });
    return fine ? std::string(slug) : std::string();
}

HttpAnswer Html(std::string body) {
    HttpAnswer a;
    a.content_type = kHtml;
    a.body = std::move(body);
    return a;
}

}  // namespace

// The handler given to the HttpService captures a reference to this State, which lives as long as
// the server object.
struct RecognitionServer::State {
    ServerConfig config;
    std::unique_ptr<HttpService> http;
    Gallery gallery;
    ResultStore store;
    // Created in Start before the service begins, so every Upload finds it set. Its count is how
    // many photos may be normalised at once.
    std::unique_ptr<std::counting_semaphore<>> recognitions;
    // Set by Stop before anything else, and handed to NormalisePhoto as limits.abandon.
    std::atomic<bool> stopping{false};
    std::mutex join_mutex;  // Stop() may come from a signal-handling thread and the destructor
    int port = 0;
    std::mutex mutex;  // guards started and stopped
    std::condition_variable stopped_cv;
    bool started = false;
    bool stopped = false;

    void Log(const std::string& line) const {
        if (config.log) config.log(line);
    }

    // The title depends on status alone: 400 gets the photo title, and every other status gets the
    // server-error one.
    static HttpAnswer Refusal(int status, const std::string& message) {
        HttpAnswer a = Html(ErrorPage(status, status == 400 ? "The photo was not accepted" : "Server error", message));
        a.status = status;
        return a;
    }

    // The pages of refusals made before a request reached its handler. An
    // over-long body is a bad upload like any other, and carries no Location.
    static HttpAnswer LayerRefusal(int status) {
        // A 413 is answered as a 400 photo refusal. The other listed statuses keep their code with
        // a matching message; any unlisted status gets the generic bad-request text.
        if (status == 413)
            return Refusal(400, "The upload is larger than 20 megabytes.");
        const char* title = "Bad request";
        const char* message = "The request could not be understood.";
        if (status == 414) message = "The address of the request is too long.";
        if (status == 431) message = "The request has too many or too long header lines.";
        if (status == 408) message = "The request took too long to arrive.";
        if (status == 503) {
            title = "Server busy";
            message = "The server is busy. Please try again later.";
        }
        HttpAnswer a = Html(ErrorPage(status, title, message));
        a.status = status;
        return a;
    }

    std::string ResultUrl(const HttpRequest& req, const std::string& id) const {
        std::string host = SafeHost(req.Header("Host"));
        if (host.empty()) host = config.address == "0.0.0.0" || config.address.empty() ? "127.0.0.1" : config.address;
        // A colon with no brackets and no recognised port can only be a bare IPv6 address, which
        // must be bracketed before a port is appended.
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

    // Steps run in order, and the first failure answers 400 or 500. Nothing is stored unless the
    // photo was normalised, ranked and encoded.
    HttpAnswer Upload(const HttpRequest& req) {
        const auto begun = std::chrono::steady_clock::now();
        const MultipartParse parts = ParseMultipartForm(req.Header("Content-Type"), req.body);
        // A form cut off after some parts gets its own message. A body with no parts at all goes
        // on to ReadUploadForm, which names the problem.
        if (!parts.ok && !parts.fields.empty()) {
            Log("upload refused: the form is incomplete");
            return Refusal(400, "The upload is not a complete form.");
        }
        const UploadFormCheck form = ReadUploadForm(parts.fields);
        if (!form.ok) {
            Log("upload refused: " + form.problem);
            return Refusal(400, form.problem);
        }
        NormalisedFace face;
        {
            // Decoding holds the most memory; only a few photos at a time.
            struct Slot {
                std::counting_semaphore<>& s;
                // Acquires a slot on construction and releases it in the destructor, so the slot
                // comes back even if NormalisePhoto throws.
                explicit Slot(std::counting_semaphore<>& sem) : s(sem) { s.acquire(); }
                ~Slot() { s.release(); }
            } slot(*recognitions);
            // A copy per request, so setting abandon leaves the shared config untouched.
            PhotoLimits limits = config.photo_limits;
            limits.abandon = &stopping;
            face = NormalisePhoto(form.form.photo, form.form.eyes, limits);
        }
        if (face.problem != PhotoProblem::None) {
            Log(std::string("upload refused: ") + PhotoProblemText(face.problem));
            return Refusal(400, PhotoProblemText(face.problem));
        }
        const FaceProfile profile = DescribeProfile(face, true);
        ResultRecord record;
        record.id = NewResultId(store);
        record.created_ms = NowMs();
        record.gender = form.form.gender;
        // m.star indexes gallery.stars. Each match keeps the slug, the distance and a Resemblance
        // line for the result pages.
        for (const StarMatch& m : RankStars(gallery, profile, form.form.gender, kMatchCount)) {
            const GalleryStar& star = gallery.stars[m.star];
            record.matches.push_back({star.slug, m.distance, Resemblance(profile.attributes, star.profile.attributes)});
        }
        const std::string portrait = EncodeJpeg(face.portrait, kPortraitQuality);
        std::string error;
        // An empty encoding and a failed save both end in a 500 with no redirect.
        if (portrait.empty() || !SaveResult(store, record, portrait, &error)) {
            Log("upload failed: " + (portrait.empty() ? std::string("cannot encode the portrait") : error));
            return Refusal(500, "The result could not be stored. Please try again later.");
        }
        const std::string location = ResultUrl(req, record.id);
        // The client follows the 302 Location; the body gives browsers a page with the same link.
        HttpAnswer answer = Html(RedirectPage(location));
        answer.status = 302;
        answer.headers.emplace_back("Location", location);
        // The elapsed time includes any wait for a normalisation slot.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        std::string names;
        for (const auto& m : record.matches) names += (names.empty() ? "" : ", ") + m.slug;
        Log("upload " + record.id + " (" + std::to_string(face.photo_width) + "x" + std::to_string(face.photo_height) +
            ", " + std::to_string(ms.count()) + " ms): " + names);
        return answer;
    }

    HttpAnswer Picture(std::string jpeg) const {
        HttpAnswer a;
        a.content_type = kJpeg;
        a.body = std::move(jpeg);
        return a;
    }

    // GET and HEAD requests. Paths as the client and the browser pages name them.
    HttpAnswer Get(const HttpRequest& req) {
        // HEAD is routed exactly like GET. Exact paths are tried first, then the patterned ones,
        // and any other path gets 404.
        const std::string& path = req.path;
        if (path == "/") return Html(HomePage());
        if (path == "/velmora") return Html(ProductPage());
        if (path == "/support") return Html(SupportPage(config.support_mail));
        if (path == "/req.php")
            return Html(PhoneServicePage(QueryValue(req.query, "account"), QueryValue(req.query, "image")));
        if (StartsWith(path, "/cgi-bin/index/u/")) {
            // The probe: the path ends in "&z=u2" with no question mark.
            HttpAnswer a = Html(ServiceReadyPage());
            // A session cookie of 16 hex digits is set only when the request carries none.
            if (req.Header("Cookie").find(std::string(kSessionCookie) + "=") == std::string::npos)
                a.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + RandomHex(16) + "; Path=/; HttpOnly");
            return a;
        }
        ResultRecord r;
        if (const std::string id = IdIn(path, "/cgi-bin/index/k/", ""); !id.empty()) {
            if (!LoadResult(store, id, r)) return Refusal(404, "There is no such result.");
            return Html(ResultPage(r, gallery));
        }
        if (const std::string id = IdIn(path, "/cgi-bin/index/wp2/", ""); !id.empty()) {
            if (!LoadResult(store, id, r)) return Refusal(404, "There is no such result.");
            return Html(PhoneResultPage(r, gallery));
        }
        if (const std::string id = IdIn(path, "/cgi-bin/index/v/", ".jpg"); !id.empty()) {
            std::string jpeg;
            if (!LoadPortrait(store, id, jpeg)) return Refusal(404, "There is no such portrait.");
            return Picture(std::move(jpeg));
        }
        if (const std::string slug = StarSlugIn(path); !slug.empty()) {
            const GalleryStar* star = FindStar(gallery, slug);
            if (!star) return Refusal(404, "There is no such star.");
            // The star's picture is copied into the answer and may be cached for a day (86400 s).
            HttpAnswer a = Picture(std::string(star->jpeg));
            a.headers.emplace_back("Cache-Control", "max-age=86400");
            return a;
        }
        // Both paths answer with or without a trailing slash.
        if (path == "/cgi-bin/index/s" || path == "/cgi-bin/index/s/") return Html(GalleryPage(gallery));
        if (path == "/cgi-bin/index/h" || path == "/cgi-bin/index/h/") {
            // The list of latest results changes with every upload, so it is marked no-cache.
            HttpAnswer a = Html(LatestResultsPage(LatestResults(store, kLatestShown), gallery));
            a.headers.emplace_back("Cache-Control", "no-cache");
            return a;
        }
        return NotFound();
    }

    static HttpAnswer NotFound() {
        HttpAnswer a = Html(ErrorPage(404, "Not found", "There is no page at this address."));
        a.status = 404;
        return a;
    }

    HttpAnswer Handle(const HttpRequest& req) {
        // Nothing a handler throws (running out of memory, say) reaches the
        // connection; the user sees a plain error page.
        try {
            // Any other method, or a POST to any other path, is answered 404.
            if (req.method == "GET" || req.method == "HEAD") return Get(req);
            if (req.method == "POST" && req.path == "/cgi-bin/index/u/") return Upload(req);
            return NotFound();
        } catch (...) {
            Log("a request failed inside the server");
            return Refusal(500, "The server could not handle this request.");
        }
    }
};

// Only stores the config; nothing is loaded or listened on until Start.
RecognitionServer::RecognitionServer(ServerConfig config) : state_(std::make_unique<State>()) {
    state_->config = std::move(config);
}

// Stops the service even when Stop was never called.
RecognitionServer::~RecognitionServer() { Stop(); }

bool RecognitionServer::Start(std::string* error) {
    State& s = *state_;
    if (s.started) {
        if (error) *error = "already started";
        return false;
    }
    // The gallery, store and semaphore are set up before the service starts, so no request arrives
    // before they exist. A failure returns false with started still false, which lets Wait return
    // at once.
    if (!LoadGallery(s.gallery, error)) return false;
    if (!OpenResultStore(s.store, s.config.data_dir, s.config.max_results, error)) return false;
    int slots = s.config.recognitions;
    // hardware_concurrency may report 0, hence the floor of 2: 8 cores give 8 slots, and an
    // unknown count gives 2.
    if (slots <= 0) slots = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    s.recognitions = std::make_unique<std::counting_semaphore<>>(slots);

    HttpServiceConfig http;
    http.address = s.config.address;
    http.port = s.config.port;
    http.limits = s.config.limits;
    // At least two handler threads, whatever the config says.
    http.handler_threads = std::max(2, s.config.threads);
    http.handle = [&s](const HttpRequest& req) { return s.Handle(req); };
    http.refusal = [](int status) { return State::LayerRefusal(status); };
    s.http = std::make_unique<HttpService>(std::move(http));
    std::string listen_error;
    if (!s.http->Start(&listen_error)) {
        if (error) *error = listen_error;
        return false;
    }
    // The port as the service reports it, which ResultUrl appends when the Host names none.
    s.port = s.http->port();
    {
        std::lock_guard lock(s.mutex);
        s.started = true;
    }
    s.Log("serving http://" + s.config.address + ":" + std::to_string(s.port) + "/ with " +
          std::to_string(s.gallery.stars.size()) + " stars; results in " + s.config.data_dir);
    return true;
}

int RecognitionServer::port() const { return state_->port; }

void RecognitionServer::Stop() {
    State& s = *state_;
    // Raised before the service is stopped; uploads in progress hold it through limits.abandon.
    s.stopping = true;
    {
        // Serialises Stop calls from the signal waiter and from main or the destructor.
        std::lock_guard lock(s.join_mutex);
        if (s.http) s.http->Stop();
    }
    // Marking stopped under the mutex and notifying releases any thread blocked in Wait.
    std::lock_guard lock(s.mutex);
    s.stopped = true;
    s.stopped_cv.notify_all();
}

void RecognitionServer::Wait() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // Returns at once if Start never succeeded; otherwise returns once Stop has run.
    s.stopped_cv.wait(lock, [&] { return !s.started || s.stopped; });
}

}  // namespace velmora::server
