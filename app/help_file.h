#pragma once
// The help file Velmora.hlp: a UTF-8 text of topics, each with a context
// number and a title, holding paragraphs, subheadings and lists. The format
// is described in the README ("Help file format"). Any text reads as a help
// file: lines that fit no rule are paragraph text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The English help file; every other language has its own beside it,
// named by the language's code ("Velmora.de.hlp").
inline constexpr const char* HelpFileName = "Velmora.hlp";
std::string HelpFileNameFor(const std::string& languageCode);
// The Quick Start Guide's context number.
inline constexpr int QuickStartContext = 555;
// A help file is read up to this many bytes; the rest is left out.
inline constexpr std::size_t kHelpFileMaxBytes = 1024 * 1024;

enum class HelpBlockKind {
    Paragraph,
    Heading,   // a subheading inside a topic
    Bullet,    // an item of a bulleted list
    Numbered,  // an item of a numbered list
};

struct HelpBlock {
    HelpBlockKind Kind = HelpBlockKind::Paragraph;
    std::string Text;
};

struct HelpTopic {
    int Context = -1;  // -1 for text before the first topic line
    std::string Title;
    std::vector<HelpBlock> Blocks;
};

struct HelpDocument {
    std::vector<HelpTopic> Topics;  // in file order
};

HelpDocument ParseHelpText(std::string_view text);

// The first topic with that context number; nullptr when there is none.
const HelpTopic* FindHelpTopic(const HelpDocument& document, int context);
