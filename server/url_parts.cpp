/*
 * Decodes percent-escapes in URL parts and looks up one query parameter by its decoded name.
 */
#include "server/url_parts.h"

namespace velmora::server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string DecodeUrlPart(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' not followed by two hex digits is kept as it is: "%2G" stays "%2G" while "%41"
        // becomes "A"; decoding can yield any byte, NUL included.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plus_is_space && c == '+' ? ' ' : c;
    }
    return out;
}

std::string QueryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // The first pair whose decoded name matches wins; a name without '=' gives an empty
        // string, the same as an absent one.
        if (DecodeUrlPart(pair.substr(0, eq), true) == name)
            return eq == std::string_view::npos ? std::string() : DecodeUrlPart(pair.substr(eq + 1), true);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

}  // namespace velmora::server
