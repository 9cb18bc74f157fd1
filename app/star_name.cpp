/*
 * Trims with two indices moving in from both ends until they meet, so an empty or all-blank name
 * gives an empty string.
 */
#include "app/star_name.h"

namespace {

bool IsBlankOrControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}

}  // namespace

std::string TrimmedStarName(std::string_view name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && IsBlankOrControl(name[begin])) ++begin;
    while (end > begin && IsBlankOrControl(name[end - 1])) --end;
    return std::string(name.substr(begin, end - begin));
}
