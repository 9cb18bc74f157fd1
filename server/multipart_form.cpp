/*
 * Splits a multipart/form-data body into named fields whose names and contents are views into
 * body, so body must outlive the result. ParseMultipartForm takes the boundary from the
 * Content-Type with Parameter. It then walks from delimiter to delimiter, reading each part's
 * Content-Disposition name and its content up to the next CRLF plus delimiter. It sets ok only on
 * reaching the closing delimiter; on any malformed step it returns the fields gathered so far.
 */
#include "server/multipart_form.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora::server {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A parameter of a header value such as `form-data; name="foto"`.
std::string_view Parameter(std::string_view value, std::string_view name) {
    // Searches a lower-cased copy but returns a view into value; lowering keeps lengths, so
    // positions carry over. name must already be lower case.
    const std::string lower = Lower(value);
    std::size_t at = 0;
    while ((at = lower.find(name, at)) != std::string::npos) {
        const std::size_t before = at == 0 ? std::string::npos : lower.find_last_not_of(" \t", at - 1);
        // The name must open the value or follow a ';'. So in `filename="a"; name="foto"`, the hit
        // inside filename is skipped and the second one is taken.
        const bool starts = before == std::string::npos || lower[before] == ';';
        std::size_t eq = at + name.size();
        while (eq < lower.size() && (lower[eq] == ' ' || lower[eq] == '\t')) ++eq;
        if (!starts || eq >= lower.size() || lower[eq] != '=') {
            at += name.size();
            continue;
        }
        std::string_view rest = value.substr(eq + 1);
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t close = rest.find('"', 1);
            // A quoted value without its closing quote yields empty; an unquoted value ends at the
            // first ';', blank or tab.
            return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
        }
        return rest.substr(0, rest.find_first_of("; \t"));
    }
    return {};
}

}  // namespace

MultipartParse ParseMultipartForm(std::string_view content_type, std::string_view body) {
    MultipartParse result;
    if (!StartsWithNoCase(content_type, "multipart/form-data")) return result;
    const std::string_view boundary = Parameter(content_type, "boundary");
    // An empty boundary, or one longer than 200 characters, refuses the body with no fields.
    if (boundary.empty() || boundary.size() > 200) return result;
    const std::string delimiter = "--" + std::string(boundary);
    const std::string separator = "\r\n" + delimiter;

    // The first delimiter opens the body (anything before it is preamble).
    std::size_t at = body.substr(0, delimiter.size()) == delimiter ? 0 : body.find(separator);
    if (at == std::string_view::npos) return result;
    at += at == 0 ? delimiter.size() : separator.size();
    for (;;) {
        if (body.substr(at, 2) == "--") {
            result.ok = true;  // the closing delimiter
            return result;
        }
        // After a delimiter, only CRLF starts another part. Anything else, or reaching
        // kMaxFormParts, ends the parse with ok still false.
        if (body.substr(at, 2) != "\r\n" || result.fields.size() >= kMaxFormParts) return result;
        at += 2;
        const std::size_t head_end = body.find("\r\n\r\n", at);
        if (head_end == std::string_view::npos) return result;
        std::string_view name;
        for (std::size_t line = at; line < head_end;) {
            std::size_t next = body.find("\r\n", line);
            if (next == std::string_view::npos || next > head_end) next = head_end;
            const std::string_view header = body.substr(line, next - line);
            if (StartsWithNoCase(header, "content-disposition:")) {
                // 20 is the length of "content-disposition:", so only the header's value is
                // searched.
                name = Parameter(header.substr(20), "name");
            }
            line = next + 2;
        }
        const std::size_t content = head_end + 4;
        const std::size_t end = body.find(separator, content);
        // A part with no following delimiter or no name stops the parse.
        if (end == std::string_view::npos || name.empty()) return result;
        result.fields.push_back({name, body.substr(content, end - content)});
        at = end + separator.size();
    }
}

}  // namespace velmora::server
