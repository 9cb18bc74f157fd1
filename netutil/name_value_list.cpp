/*
 * Keeps an ordered list of name/value pairs in the parallel vectors Names and Values, and every
 * method changes both together so one index is valid in each. Names match by ASCII case folding
 * through SameName, and duplicates are allowed. Add always appends, while Put overwrites the first
 * match in place. Find and Get pick the n-th match in insertion order, and GetAll collects every
 * match.
 */
#include "netutil/name_value_list.h"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Only A to Z fold, so all other bytes must be equal; names of different lengths never match.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

int NameValueList::Add(const std::string& name, const std::string& value) {
    Names.push_back(name);
    Values.push_back(value);
    return static_cast<int>(Names.size()) - 1;
}

// Put also stores the new spelling: putting "Host" over "host" leaves "Host". Any later duplicates
// stay untouched.
int NameValueList::Put(const std::string& name, const std::string& value) {
    int i = Find(name, 0);
    if (i < 0) return Add(name, value);
    Names[static_cast<std::size_t>(i)] = name;
    Values[static_cast<std::size_t>(i)] = value;
    return i;
}

// n is the number of matches to skip, with a negative n treated as 0. The result is -1 when fewer
// than n + 1 names match.
int NameValueList::Find(const std::string& name, int n) const {
    if (n < 0) n = 0;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (!SameName(Names[i], name)) continue;
        if (n == 0) return static_cast<int>(i);
        --n;
    }
    return -1;
}

// A missing name and a present empty value both give ""; Find tells them apart.
std::string NameValueList::Get(const std::string& name, int n) const {
    int i = Find(name, n);
    return i < 0 ? std::string() : Values[static_cast<std::size_t>(i)];
}

int NameValueList::GetAll(const std::string& name, std::vector<std::string>& values) const {
    // values is cleared first, so afterwards it holds only this call's matches.
    values.clear();
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (SameName(Names[i], name)) values.push_back(Values[i]);
    return static_cast<int>(values.size());
}

int NameValueList::Count() const { return static_cast<int>(Names.size()); }

void NameValueList::Clear() {
    Names.clear();
    Values.clear();
}

void NameValueList::AddAll(const NameValueList& other) {
    // Copy first: `other` may be this very list.
    NameValueList copy = other;
    for (std::size_t i = 0; i < copy.Names.size(); ++i) Add(copy.Names[i], copy.Values[i]);
}
