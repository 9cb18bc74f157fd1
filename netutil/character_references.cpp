/*
 * Replaces HTML character references in text with the characters they stand for.
 * DecodeCharacterReferences looks for each '&' and takes the text up to the next ';' as a body. It
 * tries the body against the named table first, then as a numeric reference through
 * NumericReference, and AppendUtf8 writes numeric results as UTF-8. A body that decodes is
 * consumed through its ';'. Otherwise only the '&' is copied and scanning resumes right after it,
 * so an '&' inside the body gets its own try.
 */
#include "netutil/character_references.h"

#include <cstdint>

namespace {

struct NamedReference {
    std::string_view name;  // between "&" and ";"
    // The single byte written in place of the reference.
    char character;
};

// Bodies are compared exactly, so "AMP" or "Lt" is not decoded.
constexpr NamedReference kNamed[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
};

// Largest code point; longer digit runs are refused before they overflow.
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// Chooses 1 to 4 bytes by range; callers pass only code points NumericReference accepted. Example:
// U+00E9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Gives -1 for any character that is not a digit in base; letters count only in base 16.
int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v;
}

// The code point of a numeric reference body ("#65", "#x41"); false when it
// is not one or names no character.
bool NumericReference(std::string_view body, std::uint32_t& cp) {
    // The body needs '#' plus at least one more character.
    if (body.size() < 2 || body[0] != '#') return false;
    int base = 10;
    std::size_t i = 1;
    if (body[1] == 'x' || body[1] == 'X') {
        base = 16;
        i = 2;
    }
    // A bare "#x" has no digits and is refused.
    if (i == body.size()) return false;
    std::uint32_t v = 0;
    for (; i < body.size(); ++i) {
        const int d = DigitValue(body[i], base);
        if (d < 0) return false;
        v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        // Checking after every digit keeps v at most 0x10FFFF before each multiply, so the largest
        // intermediate, 0x10FFFF * 16 + 15, still fits in 32 bits. Leading zeros are accepted:
        // "#00065" gives 65.
        if (v > kMaxCodePoint) return false;
    }
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    return true;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    // Output is never longer than input: every accepted reference is at least four bytes and
    // decodes to at most four.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        const std::size_t semi = text.find(';', i);
        // With no ';' left, no later reference can decode either; each remaining '&' is still
        // copied one at a time.
        if (semi == std::string_view::npos) {
            out += '&';
            continue;
        }
        // The body may itself hold an '&'. For "a&b&lt;", the body "b&lt" fails, '&' is copied,
        // and the scan resumes at "b&lt;", giving "a&b<".
        const std::string_view body = text.substr(i, semi - i);
        bool decoded = false;
        for (const NamedReference& named : kNamed) {
            if (body == named.name) {
                out += named.character;
                decoded = true;
                break;
            }
        }
        std::uint32_t cp = 0;
        if (!decoded && NumericReference(body, cp)) {
            AppendUtf8(out, cp);
            decoded = true;
        }
        if (decoded) {
            i = semi + 1;
        } else {
            out += '&';  // the rest is looked at again from here
        }
    }
    // Appends the text after the last '&' or decoded reference.
    if (i < text.size()) out.append(text.substr(i));
    return out;
}
