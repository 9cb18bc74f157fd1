#pragma once
// A look-alike's name as the results row shows it.
#include <string>
#include <string_view>

// The name without leading and trailing blanks and control characters
// (every byte up to 0x20, and DEL); inner ones stay.
std::string TrimmedStarName(std::string_view name);
