/*
 * Trims control bytes and spaces from both ends of a byte string.
 */
#include "netutil/text_trim.h"

namespace {

// The unsigned cast keeps bytes 128 and up, which a signed char would read as negative.
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string TrimControlAndBlank(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsControlOrBlank(text[begin])) ++begin;
    while (end > begin && IsControlOrBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}
