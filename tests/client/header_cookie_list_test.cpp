// Header and cookie lists: parsing and joining, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cookie_list.h"
#include "client/header_list.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns a list into (name, value) pairs in index order, walking Names and Values side by side up
// to Count(). This lets a whole list, order included, be checked with one EXPECT_EQ.
Pairs PairsOf(const NameValueList& l) {
    Pairs out;
    for (int i = 0; i < l.Count(); ++i) out.emplace_back(l.Names[std::size_t(i)], l.Values[std::size_t(i)]);
    return out;
}

// One row of the header-line table: the input line, the index ParseHeaderLine must return, and the
// single pair the list must then hold.
struct HeaderCase {
    std::string line;
    int index;  // -1: nothing added
    std::string name, value;
};

TEST(HeaderList, ParseHeaderLineTable) {
    // The row built with an explicit length of 6 keeps its leading NUL byte. A plain literal would
    // end the string at that NUL.
    const std::vector<HeaderCase> cases = {
        {"Content-Length: 42", 0, "Content-Length", "42"},
        {"Connection:close", 0, "Connection", "close"},
        {"Name:   x", 0, "Name", "x"},
        {"Name:", 0, "Name", ""},
        {"Name:   ", 0, "Name", ""},
        {"Date: Mon, 01 Jan 2007 10:20:30 GMT", 0, "Date", "Mon, 01 Jan 2007 10:20:30 GMT"},
        {"Name : v", 0, "Name ", "v"},                  // a blank before the colon stays
        {"X:\t \tv  w", 0, "X", "v  w"},                // blanks and tabs after the colon go
        {"  \t Host: h \r", 0, "Host", "h"},              // bytes 0..32 trimmed at both ends
        {std::string("\0K: v\x01", 6), 0, "K", "v"},
        {":v", 0, "", "v"},
        {"no colon here", -1, "", ""},
        {"", -1, "", ""},
        {"   ", -1, "", ""},
    };
    // Each line is parsed into a fresh list, so an accepted line must give index 0 and a refused
    // line -1 with the list left empty. The rows pin the trimming: bytes 0..32 go at both ends of
    // the line, and blanks and tabs go right after the colon. A blank before the colon stays part
    // of the name, so "Name : v" gives "Name ".
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.line);
        HeaderList l;
        EXPECT_EQ(l.ParseHeaderLine(c.line), c.index);
        if (c.index < 0) {
            EXPECT_EQ(l.Count(), 0);
        } else {
            EXPECT_EQ(PairsOf(l), (Pairs{{c.name, c.value}}));
        }
    }
}

// Two headers with one name are both kept, at indexes 0 and 1. GetAll finds them by a lowercase
// name and gives the count and the values in arrival order.
TEST(HeaderList, RepeatedNamesStayInOrder) {
    HeaderList l;
    EXPECT_EQ(l.ParseHeaderLine("Set-Cookie: a=1"), 0);
    EXPECT_EQ(l.ParseHeaderLine("Set-Cookie: b=2"), 1);
    std::vector<std::string> values;
    EXPECT_EQ(l.GetAll("set-cookie", values), 2);
    EXPECT_EQ(values, (std::vector<std::string>{"a=1", "b=2"}));
}

// HeaderText joins each pair as "name: value" plus CRLF, in insertion order, and gives an empty
// string for an empty list. No closing blank line is added.
TEST(HeaderList, HeaderText) {
    HeaderList l;
    EXPECT_EQ(l.HeaderText(), "");
    l.Add("Host", "h");
    l.Add("Accept", "*/*");
    EXPECT_EQ(l.HeaderText(), "Host: h\r\nAccept: */*\r\n");
}

// ParseCookie returns the index of the pair it set. Attributes after the first ";" are dropped,
// and only the first "=" splits, so "a=b=c" gives value "b=c". "SID" matches "sid" regardless of
// letter case and replaces it at index 0, taking the new spelling. Text without "=" is refused
// with -1, and the count stays 3.
TEST(CookieList, ParseCookieSequence) {
    CookieList l;
    EXPECT_EQ(l.ParseCookie("sid=abc; path=/"), 0);
    EXPECT_EQ(PairsOf(l), (Pairs{{"sid", "abc"}}));
    EXPECT_EQ(l.ParseCookie("lang=de"), 1);
    EXPECT_EQ(PairsOf(l), (Pairs{{"sid", "abc"}, {"lang", "de"}}));
    EXPECT_EQ(l.ParseCookie("a=b=c; path=/"), 2);
    EXPECT_EQ(PairsOf(l), (Pairs{{"sid", "abc"}, {"lang", "de"}, {"a", "b=c"}}));
    EXPECT_EQ(l.ParseCookie("SID=new"), 0);
    EXPECT_EQ(PairsOf(l), (Pairs{{"SID", "new"}, {"lang", "de"}, {"a", "b=c"}}));
    EXPECT_EQ(l.ParseCookie("text without an equals sign"), -1);
    EXPECT_EQ(l.Count(), 3);
}

// One Set-Cookie value and the name and cookie value it must yield.
struct CookieCase {
    std::string value;
    std::string name, cookie;
};

TEST(CookieList, ParseCookieForms) {
    const std::vector<CookieCase> cases = {
        {"  k=v  ", "k", "v"},             // trimmed first
        {"k=; path=/", "k", ""},
        {"k=v;", "k", "v"},
        {"=v", "", "v"},
        {"k = v ;x", "k ", " v "},         // only the outer ends are trimmed
        {"k=\"q;x\"", "k", "\"q"},         // quotes mean nothing: the first ";" ends it
    };
    // Each row is parsed into a fresh list, so it must land at index 0.
    for (const CookieCase& c : cases) {
        SCOPED_TRACE(c.value);
        CookieList l;
        EXPECT_EQ(l.ParseCookie(c.value), 0);
        EXPECT_EQ(PairsOf(l), (Pairs{{c.name, c.cookie}}));
    }
}

// A value with CR or LF anywhere inside, even inside the name as in "g\r=h", is refused whole with
// -1. The existing "a=1" is not replaced. CR and LF at the outer ends are trimmed first, so
// "a=2\r\n" is accepted and takes index 0.
TEST(CookieList, ValueHoldingALineBreakIsDroppedWhole) {
    CookieList l;
    ASSERT_EQ(l.ParseCookie("a=1"), 0);
    for (const std::string value : {"a=b\rX-Inj: 1", "c=d\nX-Inj: 1", "e=f; path=/\r\nX: 1", "g\r=h"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(l.ParseCookie(value), -1);
    }
    EXPECT_EQ(PairsOf(l), (Pairs{{"a", "1"}}));  // not even replaced
    EXPECT_EQ(l.ParseCookie("a=2\r\n"), 0);      // line ends around the value are trimmed, as before
    EXPECT_EQ(l.CookieText(), "a=2");
}

// CookieText joins the pairs as name=value with "; " in list order, leaving attributes such as
// path out. An empty list gives an empty string.
TEST(CookieList, CookieText) {
    CookieList l;
    EXPECT_EQ(l.CookieText(), "");
    l.ParseCookie("a=1");
    EXPECT_EQ(l.CookieText(), "a=1");
    l.ParseCookie("b=2; path=/");
    EXPECT_EQ(l.CookieText(), "a=1; b=2");
}

}  // namespace
