/*
 * Turns help text into topics of blocks, line by line. ParseHelpText cuts the text at each '\n'
 * and hands every line to a Reader, which sorts it as a comment, topic line, blank line, heading,
 * bullet, numbered item, continuation or paragraph. Blocks are added to the last topic read; text
 * before any topic line goes into an untitled topic whose Context stays -1. The Reader keeps a
 * pointer to the open paragraph or item so that continuation lines can join it. FindHelpTopic
 * searches the parsed topics in file order, and HelpFileNameFor chooses the file for each
 * language.
 */
#include "app/help_file.h"

#include <charconv>

namespace {

constexpr std::string_view kTopicMark = "@topic";
constexpr std::string_view kHeadingMark = "## ";
constexpr std::string_view kBulletMark = "- ";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Spaces and tabs are cut from both ends, but '\r' only from the end, so a file with CRLF line
// ends reads the same as one with LF.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "@topic 555 Title": the number and the title; false when the line is no
// topic line (then it is text).
bool ReadTopicLine(std::string_view line, HelpTopic& topic) {
    // For "@topic 555 Quick start" this gives Context 555 and Title "Quick start". "@topics" fails
    // at the space check, "@topic 12abc" fails at the title check, and a number too large for int
    // fails because from_chars reports an error. A title may be empty.
    if (line.substr(0, kTopicMark.size()) != kTopicMark) return false;
    std::string_view rest = line.substr(kTopicMark.size());
    if (rest.empty() || !IsSpace(rest.front())) return false;
    rest = Trimmed(rest);
    int number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Negative numbers are refused, which keeps them apart from the -1 given to text before the
    // first topic line.
    if (error != std::errc() || number < 0) return false;
    const std::string_view title = rest.substr(static_cast<std::size_t>(end - rest.data()));
    if (!title.empty() && !IsSpace(title.front())) return false;
    topic.Context = number;
    topic.Title = std::string(Trimmed(title));
    return true;
}

// "1. Text", "12. Text": the text after the number; false otherwise.
bool ReadNumberedItem(std::string_view line, std::string_view& text) {
    // For "12. Text", digits is 2, line[2] is '.' and line[3] is a space, so the text starts at
    // index 4. The line is already trimmed, so "12. " arrives as "12." and fails the length check.
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0 || digits + 1 >= line.size() || line[digits] != '.' || line[digits + 1] != ' ')
        return false;
    text = Trimmed(line.substr(digits + 2));
    return true;
}

class Reader {
public:
    void Line(std::string_view raw) {
        // The check runs before trimming, so ';' counts only in the first column; an indented ';'
        // line is ordinary text.
        if (!raw.empty() && raw.front() == ';') return;  // a comment
        const std::string_view line = Trimmed(raw);
        HelpTopic topic;
        // A topic line also closes any open block, so the next plain line starts a new paragraph
        // and does not join text from the earlier topic.
        if (ReadTopicLine(line, topic)) {
            doc_.Topics.push_back(std::move(topic));
            open_ = nullptr;
            return;
        }
        if (line.empty()) {
            open_ = nullptr;  // a blank line ends the paragraph or item
            return;
        }
        std::string_view text;
        if (line.substr(0, kHeadingMark.size()) == kHeadingMark) {
            Add(HelpBlockKind::Heading, Trimmed(line.substr(kHeadingMark.size())));
            open_ = nullptr;
        } else if (line.substr(0, kBulletMark.size()) == kBulletMark) {
            Add(HelpBlockKind::Bullet, Trimmed(line.substr(kBulletMark.size())));
        } else if (ReadNumberedItem(line, text)) {
            Add(HelpBlockKind::Numbered, text);
        } else if (open_) {
            // A continuation line joins the paragraph or item above.
            open_->Text += ' ';
            open_->Text += line;
        } else {
            Add(HelpBlockKind::Paragraph, line);
        }
    }

    HelpDocument Take() { return std::move(doc_); }

private:
    // open_ points into a vector. Each push_back that could move the vector's elements either
    // resets open_ to the new back element (here) or clears it (the topic push), so open_ never
    // points at a block that has moved.
    void Add(HelpBlockKind kind, std::string_view text) {
        if (doc_.Topics.empty()) doc_.Topics.emplace_back();
        auto& blocks = doc_.Topics.back().Blocks;
        blocks.push_back({kind, std::string(text)});
        // Headings never take continuation lines: a plain line after a heading starts a new
        // paragraph.
        open_ = kind == HelpBlockKind::Heading ? nullptr : &blocks.back();
    }

    HelpDocument doc_;
    HelpBlock* open_ = nullptr;
};

}  // namespace

HelpDocument ParseHelpText(std::string_view text) {
    Reader reader;
    while (!text.empty()) {
        // A last line with no newline after it is still read. A trailing '\n' leaves the text
        // empty, so the loop reads no extra blank line.
        const std::size_t end = text.find('\n');
        reader.Line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return reader.Take();
}

const HelpTopic* FindHelpTopic(const HelpDocument& document, int context) {
    // A negative context never matches, not even the untitled lead topic whose Context is -1.
    if (context < 0) return nullptr;
    for (const HelpTopic& topic : document.Topics)
        if (topic.Context == context) return &topic;
    return nullptr;
}

std::string HelpFileNameFor(const std::string& languageCode) {
    // For example, "de" gives "Velmora.de.hlp", while an empty code or "en" gives the English
    // file.
    if (languageCode.empty() || languageCode == "en") return HelpFileName;
    return "Velmora." + languageCode + ".hlp";
}
