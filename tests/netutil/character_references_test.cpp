// Character references in attribute text: the five named ones and numeric
// ones are decoded, everything else stays as written.
#include "netutil/character_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One input text and the exact UTF-8 bytes it must decode to.
struct Case {
    std::string text;
    std::string decoded;
};

// Numeric references become UTF-8: 233, written as &#233; or as hex &#xE9;, gives two bytes,
// 0x20AC gives three and 0x1F600 gives four. Leading zeros as in &#0067; are accepted, and both x
// and X mark hex.
TEST(CharacterReferences, TheFiveNamedAndNumericOnesAreDecoded) {
    const std::vector<Case> cases = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt;", "<b>"},
        {"&quot;Q&quot; &apos;A&apos;", "\"Q\" 'A'"},
        {"Ren&#233;e", "Ren\xC3\xA9" "e"},
        {"Ren&#xE9;e &#Xe9;", "Ren\xC3\xA9" "e \xC3\xA9"},
        {"&#65;&#x42;&#0067;", "ABC"},
        {"&#x20AC; &#x1F600;", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&amp;lt;", "&lt;"},  // one pass only
        {"&&amp;", "&&"},
        {"", ""},
        {"plain name", "plain name"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.text), c.decoded) << c.text;
}

// Besides unknown names, this rejects wrong case, a missing ";", zero, surrogates, values past
// 0x10FFFF, numbers too long to fit, and signed numbers.
TEST(CharacterReferences, AnythingElseStaysAsWritten) {
    for (const std::string text : {
             "AT&T", "Tom & Jerry", "&amp", "&nbsp;", "&eacute;", "&AMP;", "&Amp;", "& amp;", "&#;", "&#x;",
             "&#12a;", "&#xG1;", "&#0;", "&#xD800;", "&#x110000;", "&#99999999999999999999;", "&#-1;", "&#+65;",
             "&#65", "a;b&c", "&;"})
        EXPECT_EQ(DecodeCharacterReferences(text), text);
}

}  // namespace
