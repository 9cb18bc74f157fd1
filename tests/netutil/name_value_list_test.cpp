// NameValueList: order, case-insensitive lookup, replacement in place.
#include "netutil/name_value_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens the list into name/value pairs by index up to Count(), so order and the exact letter
// case of each name can be checked in one comparison.
Pairs PairsOf(const NameValueList& l) {
    Pairs out;
    for (int i = 0; i < l.Count(); ++i) out.emplace_back(l.Names[std::size_t(i)], l.Values[std::size_t(i)]);
    return out;
}

TEST(NameValueList, GetOfAbsentAndOfEmptyValueIsEmpty) {
    NameValueList l;
    EXPECT_EQ(l.Get("x"), "");
    EXPECT_EQ(l.Find("x"), -1);
    l.Add("Empty", "");
    EXPECT_EQ(l.Find("EMPTY"), 0);
    EXPECT_EQ(l.Get("empty"), "");
}

TEST(NameValueList, FindCountsMatchesAcrossLetterCase) {
    NameValueList l;
    EXPECT_EQ(l.Add("Cookie", "a"), 0);
    EXPECT_EQ(l.Add("Other", "o"), 1);
    EXPECT_EQ(l.Add("cookie", "b"), 2);
    EXPECT_EQ(l.Find("COOKIE", 0), 0);
    // The second argument picks the nth match counting from zero: here 1 reaches the second
    // "cookie" entry at index 2, and 2 finds none.
    EXPECT_EQ(l.Find("COOKIE", -5), 0) << "n of 0 or less means the first";
    EXPECT_EQ(l.Find("COOKIE", 1), 2);
    EXPECT_EQ(l.Find("COOKIE", 2), -1);
    EXPECT_EQ(l.Get("cookie", 1), "b");

    // The vector starts with a stale entry to show that GetAll replaces its contents instead of
    // appending, and empties it when nothing matches.
    std::vector<std::string> values = {"stale"};
    EXPECT_EQ(l.GetAll("cookie", values), 2);
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(l.GetAll("none", values), 0);
    EXPECT_TRUE(values.empty());
}

TEST(NameValueList, NamesMatchOnlyWhenEqualIgnoringAsciiCase) {
    NameValueList l;
    l.Add("Content-Type", "t");
    // The name is built with an explicit length of 3 so the embedded NUL stays part of it and must
    // match too.
    l.Add(std::string("a\0b", 3), "nul");
    EXPECT_EQ(l.Find("Content-Typ"), -1);
    EXPECT_EQ(l.Find("Content-Type "), -1);
    EXPECT_EQ(l.Find("a"), -1);
    EXPECT_EQ(l.Find(std::string("A\0B", 3)), 1);
    // "@" and "`" sit next to the letters but are not letters.
    l.Add("@", "at");
    EXPECT_EQ(l.Find("`"), -1);
}

TEST(NameValueList, PutReplacesTheFirstMatchInPlace) {
    NameValueList l;
    l.Add("Content-Type", "old");
    l.Add("X", "x");
    l.Add("CONTENT-TYPE", "second");
    // The first match is renamed to the spelling given and keeps index 0; the later duplicate is
    // untouched, and an absent name is appended at the end.
    EXPECT_EQ(l.Put("content-type", "new"), 0);
    EXPECT_EQ(PairsOf(l), (Pairs{{"content-type", "new"}, {"X", "x"}, {"CONTENT-TYPE", "second"}}));
    EXPECT_EQ(l.Put("Fresh", "f"), 3);
    EXPECT_EQ(l.Count(), 4);
}

TEST(NameValueList, AddAllAppendsWithoutMerging) {
    NameValueList target;
    target.Add("A", "1");
    NameValueList empty;
    target.AddAll(empty);
    EXPECT_EQ(PairsOf(target), (Pairs{{"A", "1"}}));

    NameValueList other;
    other.Add("a", "2");
    other.Add("B", "3");
    target.AddAll(other);
    EXPECT_EQ(PairsOf(target), (Pairs{{"A", "1"}, {"a", "2"}, {"B", "3"}}));

    // Three entries become six, so only the entries present when the call starts are copied.
    target.AddAll(target);  // a list added to itself doubles once
    EXPECT_EQ(target.Count(), 6);

    target.Clear();
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.Find("a"), -1);
}

// Compiles only with a virtual base destructor, since override needs one; the flag then proves
// deletion through the base reaches this destructor.
struct Derived : NameValueList {
    explicit Derived(bool& destroyed) : destroyed_(destroyed) {}
    ~Derived() override { destroyed_ = true; }
    bool& destroyed_;
};

TEST(NameValueList, DestroysDerivedListsThroughTheBase) {
    bool destroyed = false;
    std::unique_ptr<NameValueList> l = std::make_unique<Derived>(destroyed);
    l.reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
