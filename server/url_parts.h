#pragma once
// The parts of a request target the server reads: the decoded path and the
// values of a query string.
#include <string>
#include <string_view>

namespace velmora::server {

// Percent-decoding; with `plus_is_space`, '+' becomes ' ' as in a query
// string. Malformed escapes stay as they are.
std::string DecodeUrlPart(std::string_view text, bool plus_is_space);

// The value of the first `name=value` pair of a query string, decoded;
// empty when there is none.
std::string QueryValue(std::string_view query, std::string_view name);

}  // namespace velmora::server
