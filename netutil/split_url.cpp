/*
 * Splits a URL into scheme, user, password, host, port and path. A "://" anywhere sets the scheme
 * to what precedes it. Without one, a leading "/" or "http:" gives scheme http, and "mailto:"
 * gives mailto. The authority runs up to the next slash, and its parts are found from the last '@'
 * and the last ':'.
 */
#include "netutil/helpers.h"

#include <string>

namespace {

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

UrlParts SplitUrl(const std::string& url) {
    UrlParts p;
    if (url.empty()) return p;

    // Index (from 0) where the authority begins.
    std::size_t start = 0;
    std::size_t sep = url.find("://");
    if (sep != std::string::npos) {
        p.Scheme = url.substr(0, sep);
        start = sep + 3;
    } else if (url[0] == '/') {
        p.Scheme = "http";
        // A single leading slash is a bare path with no authority.
        if (url.size() > 1 && url[1] != '/') {
            p.Path = url;
            return p;
        }
        start = 1;
    } else if (LowerAscii(url.substr(0, 5)) == "http:") {
        p.Scheme = "http";
        if (url.size() > 6 && url[6] != '/') {
            p.Path = url.substr(5);
            return p;
        }
        start = 6;
    } else if (LowerAscii(url.substr(0, 7)) == "mailto:") {
        p.Scheme = "mailto";
        start = url.find(':') + 1;
    }

    // Guards substr, which throws when start passes the end, as with "http:" alone (start 6, size
    // 5).
    std::string rest = start < url.size() ? url.substr(start) : std::string();
    std::string authority = rest;
    std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        p.Path = rest.substr(slash);
        authority = rest.substr(0, slash);
    }

    std::size_t colon = authority.rfind(':');
    std::size_t at = authority.rfind('@');
    std::string userPart;
    if (colon == std::string::npos && at == std::string::npos) {
        p.Host = authority;
    } else if (colon != std::string::npos && (at == std::string::npos || colon > at)) {
        // A last colon after the last '@' is the port: "user:pw@host:8080" gives Host "host" and
        // Port "8080". In "user:pw@host" the colon falls before the '@' and belongs to the user
        // part.
        p.Port = authority.substr(colon + 1);
        std::size_t hostStart = at == std::string::npos ? 0 : at + 1;
        p.Host = authority.substr(hostStart, colon - hostStart);
        if (at != std::string::npos) userPart = authority.substr(0, at);
    } else {
        p.Host = authority.substr(at + 1);
        userPart = authority.substr(0, at);
    }

    // Only the first colon splits, so a password keeps any later colons.
    std::size_t userColon = userPart.find(':');
    if (userColon == std::string::npos) {
        p.User = userPart;
    } else {
        p.User = userPart.substr(0, userColon);
        p.Password = userPart.substr(userColon + 1);
    }
    return p;
}

void SplitUrl(const std::string& url, std::string& scheme, std::string& user,
              std::string& password, std::string& host, std::string& port,
              std::string& path) {
    UrlParts p = SplitUrl(url);
    scheme = std::move(p.Scheme);
    user = std::move(p.User);
    password = std::move(p.Password);
    host = std::move(p.Host);
    port = std::move(p.Port);
    path = std::move(p.Path);
}
