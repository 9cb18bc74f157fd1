// Tag scanner: items, tag names and attribute values.
#include "netutil/html_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Kind 1 is a tag and kind 2 is text, going by the table; pos is one-based and len counts bytes.
struct Item {
    int kind;
    std::int64_t pos, len;
    bool operator==(const Item& o) const { return std::tie(kind, pos, len) == std::tie(o.kind, o.pos, o.len); }
};

// Lets gtest print Items when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << "{" << i.kind << "," << i.pos << "," << i.len << "}";
}

// Every item of the page, as the caller walks it from position 1.
std::vector<Item> Items(const std::string& page) {
    std::vector<Item> out;
    // The next scan starts at pos + len. For "ab<p>cd", the call with 1 and 0 gives {2,1,2}, then
    // 3 gives {1,3,3}, then 6 gives {2,6,2}, and 8 lies past the end, so the scanner returns 0.
    std::int64_t pos = 1, len = 0;
    for (int kind; (kind = NextTag(page, pos, len)) != 0;) {
        out.push_back({kind, pos, len});
        // Every item covers at least one byte, so more items than bytes can only mean the scanner
        // stopped advancing, which would otherwise loop forever.
        if (out.size() > page.size()) break;  // no progress: a fault
    }
    return out;
}

// The text of every tag item.
std::vector<std::string> Tags(const std::string& page) {
    std::vector<std::string> out;
    for (const Item& i : Items(page))
        if (i.kind == 1) out.push_back(page.substr(std::size_t(i.pos - 1), std::size_t(i.len)));
    return out;
}

struct PageCase {
    const char* what;
    std::string page;
    std::vector<Item> items;
};

// A comment ends at the first "-->" after its opening "<!--", and a quoted ">" does not close a
// tag. An unclosed tag or quote runs to the page end, and NUL bytes count as plain text.
TEST(NextTag, Table) {
    const std::vector<PageCase> cases = {
        {"text, tag, text", "ab<p>cd", {{2, 1, 2}, {1, 3, 3}, {2, 6, 2}}},
        {"empty page", "", {}},
        {"comment with > inside", "<!-- a > b -->x", {{1, 1, 14}, {2, 15, 1}}},
        {"comment with quotes inside", "<!-- \" ' -->x", {{1, 1, 12}, {2, 13, 1}}},
        {"quoted > does not close", "<img alt=\"x>y\">z", {{1, 1, 15}, {2, 16, 1}}},
        {"single-quoted > does not close", "<a b='>'>", {{1, 1, 9}}},
        {"unclosed tag runs to the end", "a<img src=x", {{2, 1, 1}, {1, 2, 10}}},
        {"unclosed quote runs to the end", "<a b=\"x>y", {{1, 1, 9}}},
        {"comment-like text later in a tag is no comment", "<a <!-- >b", {{1, 1, 9}, {2, 10, 1}}},
        {"<!-- without --> scans on as a tag", "<!-- x > y", {{1, 1, 8}, {2, 9, 2}}},
        {"<!--> looks for a later -->", "<!-->a-->b", {{1, 1, 9}, {2, 10, 1}}},
        {"adjacent tags", "<a><b>", {{1, 1, 3}, {1, 4, 3}}},
        {"lone <", "<", {{1, 1, 1}}},
        {"NUL bytes are text", std::string("a\0<b>", 5), {{2, 1, 2}, {1, 3, 3}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Items(c.page), c.items);
    }
}

// Here -7 + 2 gives a start below 1, so scanning begins at 1 and pos is set there. 4 + 1 points
// past the 4-byte page and gives 0. The INT64_MAX pair would overflow if added, and it must also
// give 0.
TEST(NextTag, StartsAtOneFromBadPositionsAndEndsPastThePage) {
    const std::string page = "<p>x";
    std::int64_t pos = -7, len = 2;  // sum below 1
    EXPECT_EQ(NextTag(page, pos, len), 1);
    EXPECT_EQ(pos, 1);
    pos = 4;
    len = 1;
    EXPECT_EQ(NextTag(page, pos, len), 0);
    pos = INT64_MAX;
    len = INT64_MAX;
    EXPECT_EQ(NextTag(page, pos, len), 0) << "no wrap-around";
}

// Only A..Z are lowered, "/" and "!--" stay in the name, and only a space ends it. The result is
// "" unless the text starts with "<", ends with ">" and has a name right after the "<".
TEST(TagName, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<IMG SRC=/stars/a.jpg>", "img"},
        {"<!-- a > b -->", "!--"},
        {"</a>", "/a"},
        {"<br/>", "br/"},
        {"<p>", "p"},
        {"<Ab\tC d>", "ab\tc"},   // a tab does not end the name
        {"<>", ""},               // too short
        {"< x>", ""},
        {"<img src=x", ""},       // unclosed: no name
        {"img>", ""},
        {"<\xC4X>", "\xC4x"},     // only A..Z are lowered
    };
    for (const auto& [tag, name] : cases) EXPECT_EQ(TagName(tag), name) << tag;
}

struct AttrCase {
    std::string tag, attr, value;
};

// An attribute name in the tag matches in any case, but the asked-for name must be lower case.
// Quoted values end at their closing quote, the first match wins, spaces around "=" hide the
// value, and only a space ends the tag name.
TEST(TagAttr, Table) {
    const std::vector<AttrCase> cases = {
        {"<IMG SRC=/stars/a.jpg>", "src", "/stars/a.jpg"},
        {"<img alt=\"x>y\" src=a>", "alt", "x>y"},
        {"<img src=a src=b>", "src", "a"},            // the first wins
        {"<img alt='single'>", "alt", "single"},
        {"<img alt=\"\">", "alt", ""},
        {"<img src=a>", "alt", ""},                   // missing
        {"<img src = a>", "src", ""},                 // spaces around "=" hide it
        {"<img src =a>", "src", ""},
        {"<img src= a>", "src", ""},
        {"<img alt=\"two words\" src=x>", "alt", "two words"},
        {"<img alt=\"a\" src=\"b\">", "src", "b"},
        {"<img alt=x src=y>", "src", "y"},
        {"<img nosrc src=y>", "src", "y"},             // attribute without "="
        {"<img data-src=a src=b>", "src", "b"},
        {"<img Alt=v>", "alt", "v"},
        {"<img alt=v>", "ALT", ""},                   // the asked-for name must be lower case
        {"<img alt=>", "alt", ""},
        {"<img alt=v/>", "alt", "v/"},
        {"<img alt=a\"b c\"d>", "alt", "\"b c"},      // a quote inside a bare value
        {"<img alt=\"open>", "alt", "\"open>"},       // unclosed quote: to the end of the text
        {"<img src=a", "src", ""},                    // not a whole tag
        {"<imgsrc=a>", "src", ""},                    // still in the tag name
        {"<img\tsrc=a>", "src", ""},                  // only a space leaves the name
    };
    for (const AttrCase& c : cases) EXPECT_EQ(TagAttr(c.tag, c.attr), c.value) << c.tag << " " << c.attr;
}

// The img inside the comment is skipped because the whole comment is one tag named "!--". The
// cut-off last img has no ">", so its TagName is "" and it is dropped.
TEST(Scanner, PictureTagsOfAResultPage) {
    const std::string page =
        "<html><!-- <img src=fake.jpg> -->\n<body>\n"
        "<IMG SRC=/u/0.jpg ALT='You'>\n"
        "<img src=\"/stars/1.jpg\" alt=\"Star > One\">\n"
        "<a href=x><img src='/stars/2.jpg' alt=\"Two\"></a><br/>\n"
        "<img alt=Three src=/stars/3.jpg";  // cut off
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const std::string& tag : Tags(page))
        if (TagName(tag) == "img") pictures.emplace_back(TagAttr(tag, "src"), TagAttr(tag, "alt"));
    EXPECT_EQ(pictures, (std::vector<std::pair<std::string, std::string>>{
                            {"/u/0.jpg", "You"}, {"/stars/1.jpg", "Star > One"}, {"/stars/2.jpg", "Two"}}));
}

}  // namespace
