#pragma once
// Cuts an HTML page into tag items and text runs without building a tree.
// Positions count from 1.
#include <cstdint>
#include <string>

// Advances to the item after the one at (pos, len); start with pos 1, len 0.
// Gives 0 at the end of the page, 1 for a tag, 2 for a text run; pos and len
// then describe the item found.
int NextTag(const std::string& page, std::int64_t& pos, std::int64_t& len);

// Name of a tag item, lower-cased ("img", "/a", "!--"); empty when the text
// is not a whole tag.
std::string TagName(const std::string& tag);

// Value of the first attribute called `name` (given in lower case) in a tag
// item, without its quotes; empty when absent.
std::string TagAttr(const std::string& tag, const std::string& name);
