/*
 * Cuts a page into items one at a time. NextTag takes the previous item's 1-based position and
 * length and moves just past it. It then gives either a text run up to the next '<' or a tag whose
 * length TagLength measures, skipping quoted parts and a leading "<!--" comment up to its "-->".
 * TagName and TagAttr read one whole tag item ("<" through ">", at least three characters) and
 * share no state with the scan. TagAttr runs a small state machine over spaces, '=' and quotes
 * until the first '>' outside quotes.
 */
#include "netutil/html_scanner.h"

#include <cstddef>

namespace {

// Only A to Z change; bytes above 127 stay as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The three-character minimum means "<>" is not a whole tag.
bool IsWholeTag(const std::string& tag) {
    return tag.size() >= 3 && tag.front() == '<' && tag.back() == '>';
}

// Length of the tag item that begins with the "<" at index `start`.
std::size_t TagLength(const std::string& page, std::size_t start) {
    const std::size_t n = page.size();
    // Comment detection lasts only while the first four characters are being read; after that, '-'
    // is an ordinary character.
    bool commentDetection = true;
    std::size_t i = start + 1;
    while (i < n) {
        char c = page[i];
        // A quote anywhere in the tag, even in a name, opens a quoted part, and a '>' inside it
        // does not end the tag.
        if (c == '"' || c == '\'') {
            std::size_t close = page.find(c, i + 1);
            if (close == std::string::npos) return n - start;  // unclosed quote: to the end
            i = close + 1;
            continue;
        }
        if (c == '-' && commentDetection) {
            std::size_t textLen = i - start + 1;  // from "<" through this "-"
            // textLen 4 means this '-' is the tag's fourth character, so only "<!--" at the very
            // start counts; "<a--" does not.
            bool isComment = textLen == 4 && page.compare(start, 4, "<!--") == 0;
            if (textLen >= 4) commentDetection = false;
            if (isComment) {
                std::size_t end = page.find("-->", start + 4);
                // Found: go on at its ">". Not found: two characters past this "-".
                i = (end != std::string::npos) ? end + 2 : i + 2;
                continue;
            }
        }
        if (c == '>') return i - start + 1;
        ++i;
    }
    return n - start;  // the page ended inside the tag
}

}  // namespace

int NextTag(const std::string& page, std::int64_t& pos, std::int64_t& len) {
    const std::int64_t size = static_cast<std::int64_t>(page.size());
    std::int64_t next = 0;
    // Positions from a caller that lost track must not wrap around.
    if (__builtin_add_overflow(pos, len, &next)) next = pos > 0 ? size + 1 : 1;
    // Zero or negative positions restart at the page's first byte.
    if (next < 1) next = 1;
    // Past the end, pos stays beyond the page with len 0, so every later call also gives 0.
    if (next > size) {
        pos = next;
        len = 0;
        return 0;
    }
    pos = next;
    std::size_t start = static_cast<std::size_t>(next - 1);
    // A text run starts at a byte other than '<', so it is never empty.
    if (page[start] != '<') {
        std::size_t lt = page.find('<', start);
        std::size_t end = lt == std::string::npos ? page.size() : lt;
        len = static_cast<std::int64_t>(end - start);
        return 2;
    }
    len = static_cast<std::int64_t>(TagLength(page, start));
    return 1;
}

std::string TagName(const std::string& tag) {
    if (!IsWholeTag(tag)) return {};
    // A whole tag ends in '>', so end is never npos. Only a space or '>' ends the name, not a tab
    // or newline: "<IMG SRC=x>" gives "img".
    std::size_t end = tag.find_first_of(" >", 1);
    std::string name = tag.substr(1, end - 1);
    for (char& c : name) c = LowerAscii(c);
    return name;
}

std::string TagAttr(const std::string& tag, const std::string& name) {
    if (!IsWholeTag(tag)) return {};
    enum class State { TagName, Between, AttrName, Unquoted, SingleQuoted, DoubleQuoted };
    State state = State::TagName;
    std::size_t nameStart = 0;
    std::size_t valueStart = 0;
    bool wanted = false;
    // Index of the character at which the scan ended; the text's end when it
    // ran off inside an unclosed quote.
    std::size_t end = tag.size();
    // The end == tag.size() test stops the loop once a wanted value has been closed off.
    for (std::size_t i = 0; i < tag.size() && end == tag.size(); ++i) {
        const char c = tag[i];
        if (c == '>' && state != State::SingleQuoted && state != State::DoubleQuoted) {
            end = i;
            break;
        }
        switch (state) {
            case State::TagName:
                // The tag name ends at the first space; quotes are recognised only in a value,
                // after '='.
                if (c == ' ') state = State::Between;
                break;
            case State::Between:
                if (c != ' ') {
                    state = State::AttrName;
                    nameStart = i;
                    // Each new attribute name resets wanted, so only the attribute whose value is
                    // being read counts.
                    wanted = false;
                }
                break;
            case State::AttrName:
                if (c == ' ') {
                    state = State::Between;
                } else if (c == '=') {
                    std::string attr = tag.substr(nameStart, i - nameStart);
                    for (char& a : attr) a = LowerAscii(a);
                    // The name is compared after lowering, so `name` must be given in lower case.
                    // The first match wins because its value ends the scan.
                    wanted = attr == name;
                    valueStart = i + 1;
                    state = State::Unquoted;
                }
                break;
            case State::Unquoted:
                if (c == ' ') {
                    // A space ends a wanted unquoted value; for any other attribute, the scan goes
                    // back to looking for the next name.
                    if (wanted) end = i;
                    else state = State::Between;
                } else if (c == '"') {
                    state = State::DoubleQuoted;
                } else if (c == '\'') {
                    state = State::SingleQuoted;
                }
                break;
            case State::SingleQuoted:
            case State::DoubleQuoted:
                // For "<img SRC='a.png' alt=x>" with "src", the quote at 9 opens the value and the
                // quote at 15 closes it, giving "a.png".
                if (c == (state == State::DoubleQuoted ? '"' : '\'')) {
                    if (wanted) {
                        ++valueStart;  // past the opening quote
                        end = i;
                    } else {
                        // After another attribute's closing quote, the next name may follow
                        // without a space: in a="x"b=1, b is read next.
                        state = State::Between;
                    }
                }
                break;
        }
    }
    // A wanted attribute with valueStart >= end has an empty value, as in a="" (the second quote
    // moves valueStart onto end) or a= directly before '>'.
    if (!wanted || valueStart >= end) return {};
    return tag.substr(valueStart, end - valueStart);
}
