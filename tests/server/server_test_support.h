#pragma once
// Helpers for the server tests: synthetic photos with known pupils, the
// upload body exactly as the Velmora client lays it out, and a raw HTTP/1.1
// exchange that frames answers the way the client does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/imaging/image.h"
#include "server/imaging/jpeg_codec.h"

namespace servertest {

using velmora::server::PointF;
using velmora::server::RgbImage;

// A pale oval face on a blue-grey ground with two dark pupils centred
// exactly on the given points (2 x 2 samples per pixel for smooth edges).
inline RgbImage PupilPhoto(int width, int height, PointF right, PointF left) {
    RgbImage img(width, height);
    const double dx = left.x - right.x, dy = left.y - right.y;
    const double d = std::hypot(dx, dy), ux = dx / d, uy = dy / d;
    const double mx = (left.x + right.x) / 2, my = (left.y + right.y) / 2;
    const double pupil = std::max(1.5, 0.12 * d);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    const double px = x + (sx + 0.5) / 2 - 0.5, py = y + (sy + 0.5) / 2 - 0.5;
                    // Face coordinates: along and across the eye line, in eye distances.
                    const double fx = ((px - mx) * ux + (py - my) * uy) / d;
                    const double fy = (-(px - mx) * uy + (py - my) * ux) / d;
                    const bool in_face = (fx / 0.95) * (fx / 0.95) + ((fy - 0.35) / 1.3) * ((fy - 0.35) / 1.3) <= 1;
                    const bool in_pupil =
                        std::hypot(px - right.x, py - right.y) <= pupil || std::hypot(px - left.x, py - left.y) <= pupil;
                    if (in_pupil) {
                        r += 20, g += 15, b += 12;
                    } else if (in_face) {
                        r += 226, g += 190, b += 160;
                    } else {
                        r += 120, g += 140, b += 165;
                    }
                }
            }
            std::uint8_t* p = img.at(x, y);
            p[0] = static_cast<std::uint8_t>(r / 4);
            p[1] = static_cast<std::uint8_t>(g / 4);
            p[2] = static_cast<std::uint8_t>(b / 4);
        }
    }
    return img;
}

inline std::string Jpeg(const RgbImage& img, int quality = 92) { return velmora::server::EncodeJpeg(img, quality); }

// Where each scan of a progressive JPEG lies, with the table segments that
// come before it: [begin, end) from the first segment after the previous
// scan's data to the end of this scan's entropy-coded data.
inline std::vector<std::pair<std::size_t, std::size_t>> ScanUnits(const std::string& jpeg) {
    std::vector<std::pair<std::size_t, std::size_t>> units;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    std::size_t at = 2, unit = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const unsigned marker = byte(at + 1);
        if (marker == 0xD9) break;
        const std::size_t length = (byte(at + 2) << 8) | byte(at + 3);
        at += 2 + length;
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to the next marker other than a stuffed
        // zero or a restart marker.
        while (at + 1 < jpeg.size() &&
               !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
            ++at;
        units.emplace_back(unit, at);
        unit = at;
    }
    return units;
}

// The progressive scan number `scan` (0 first) appended `copies` times
// before the end marker: a small file whose decoding costs a pass over every
// coefficient per copy. A first-pass scan is chosen so that each copy
// decodes like the original.
inline std::string RepeatedScanJpeg(const std::string& progressive, std::size_t scan, int copies) {
    const auto units = ScanUnits(progressive);
    if (scan >= units.size()) return {};
    const std::string repeated = progressive.substr(units[scan].first, units[scan].second - units[scan].first);
    std::string out = progressive.substr(0, units.back().second);
    out.reserve(out.size() + repeated.size() * static_cast<std::size_t>(copies) + 2);
    for (int i = 0; i < copies; ++i) out += repeated;
    return out + "\xFF\xD9";
}

struct UploadFields {
    std::string xl, yl, xr, yr, gender;
    std::string photo;
    std::string file_name = "/home/user/Pictures/photo.jpg";
};

inline UploadFields Marked(const std::string& photo, int xr, int yr, int xl, int yl, int gender) {
    return {std::to_string(xl), std::to_string(yl), std::to_string(xr), std::to_string(yr), std::to_string(gender),
            photo};
}

// The eleven parts in the client's order, laid out part by part as the
// client's form builder does; `skip` leaves one field out.
inline std::string ClientForm(const std::string& tail, const UploadFields& f, const std::string& skip = "") {
    const std::string d = "-----------------------------" + tail;  // 29 hyphens
    std::string body;
    auto field = [&](const std::string& name, const std::string& value) {
        if (name == skip) return;
        body += d + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    field("send", "1");
    field("fs", "");
    field("z", "");
    field("xl", f.xl);
    field("yl", f.yl);
    field("xr", f.xr);
    field("yr", f.yr);
    if (skip != "foto")
        body += d + "\r\nContent-Disposition: form-data; name=\"foto\"; filename=\"" + f.file_name +
                "\"\r\nContent-Type: image/pjpeg\r\n\r\n" + f.photo + "\r\n";
    field("gender", f.gender);
    field("x", "23");
    field("y", "14");
    body += d + "--\r\n";
    return body;
}

struct HttpAnswer {
    bool arrived = false;
    std::string status_line;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool framed = false;  // a Content-Length was given and that many bytes came

    // First value of the header, any letter case; empty when absent.
    std::string Header(const std::string& name) const {
        for (const auto& [n, v] : headers) {
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return v;
        }
        return {};
    }
    bool Has(const std::string& name) const {
        for (const auto& [n, v] : headers) {
            std::string a = n, b = name;
            for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (a == b) return true;
        }
        return false;
    }
};

// A connection to 127.0.0.1:port with a read time limit, so a broken server
// fails the test instead of hanging it.
class Connection {
public:
    // `from`: the local address to connect from (any of 127.0.0.0/8).
    explicit Connection(int port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval tv{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (connected_ && done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return connected_;
    }

    // Reads one answer: status line, headers, and a body of Content-Length bytes.
    HttpAnswer Read() {
        HttpAnswer a;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!Fill()) return a;
        const std::string head = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        std::size_t line_end = head.find("\r\n");
        a.status_line = head.substr(0, line_end);
        a.arrived = !a.status_line.empty();
        if (a.status_line.size() >= 12) a.status = std::atoi(a.status_line.substr(9, 3).c_str());
        while (line_end != std::string::npos) {
            const std::size_t next = head.find("\r\n", line_end + 2);
            const std::string line = head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(" \t"));
                a.headers.emplace_back(line.substr(0, colon), value);
            }
            line_end = next;
        }
        const std::string length = a.Header("Content-Length");
        if (length.empty()) return a;
        const std::size_t want = std::stoul(length);
        while (buffer_.size() < want)
            if (!Fill()) break;
        a.framed = buffer_.size() >= want;
        a.body = buffer_.substr(0, std::min(want, buffer_.size()));
        buffer_.erase(0, a.body.size());
        return a;
    }

    // True when the server has closed the connection (it is read to its end).
    bool Closed() {
        while (Fill()) {
        }
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }

private:
    bool Fill() {
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n == 0) errno = 0;
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

constexpr const char* kClientAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)";

// A GET with the client's headers: Host without the port, no Connection header.
inline std::string ClientGetRequest(const std::string& path, const std::string& cookie = "") {
    std::string r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: " + kClientAgent + "\r\n";
    if (!cookie.empty()) r += "Cookie: " + cookie + "\r\n";
    return r + "\r\n";
}

inline std::string ClientPostRequest(const std::string& tail, const std::string& body,
                                     const std::string& referer = "http://127.0.0.1/cgi-bin/index/u/&z=u2") {
    return "POST /cgi-bin/index/u/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nUser-Agent: " +
           std::string(kClientAgent) + "\r\nReferer: " + referer +
           "\r\nContent-Type: multipart/form-data; boundary=---------------------------" + tail +
           "\r\nCache-Control: no-cache\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline HttpAnswer Exchange(int port, const std::string& request) {
    Connection c(port);
    if (!c.Send(request)) return {};
    return c.Read();
}

// Path part of an absolute http URL ("http://host:port/path" gives "/path").
inline std::string UrlPath(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const std::size_t slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace servertest
