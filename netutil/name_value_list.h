#pragma once
// Ordered list of name/value byte-string pairs, looked up by name without
// regard to ASCII letter case. The base of the header and cookie lists.
#include <string>
#include <vector>

// True when the two names are equal ignoring the case of "A".."Z".
bool SameName(const std::string& a, const std::string& b);

struct NameValueList {
    // Parallel lists of equal length: pair i is (Names[i], Values[i]).
    std::vector<std::string> Names;
    std::vector<std::string> Values;

    NameValueList() = default;
    NameValueList(const NameValueList&) = default;
    NameValueList(NameValueList&&) = default;
    NameValueList& operator=(const NameValueList&) = default;
    NameValueList& operator=(NameValueList&&) = default;
    virtual ~NameValueList() = default;

    // Appends the pair, even when the name is already present; gives its index.
    int Add(const std::string& name, const std::string& value);
    // The first pair with a matching name takes this name and value in place;
    // otherwise as Add. Gives the pair's index.
    int Put(const std::string& name, const std::string& value);
    // Index of the (n+1)-th pair whose name matches (n <= 0: the first), or -1.
    int Find(const std::string& name, int n = 0) const;
    // Value of the pair Find gives; empty when there is none.
    std::string Get(const std::string& name, int n = 0) const;
    // Replaces the contents of `values` with the value of every matching pair,
    // in list order; gives their number.
    int GetAll(const std::string& name, std::vector<std::string>& values) const;
    int Count() const;
    void Clear();
    // Appends every pair of `other` in its order (duplicates stay).
    void AddAll(const NameValueList& other);
};
