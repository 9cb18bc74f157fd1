#pragma once
// Character references in text taken from an HTML attribute.
#include <string>
#include <string_view>

// The text with &amp; &lt; &gt; &quot; &apos; and the numeric references
// &#NNN; and &#xHH; (terminating ";" required) replaced by the characters
// they stand for, numeric ones written as UTF-8. Every other "&", and a
// numeric reference naming no Unicode character (0, a surrogate, above
// 10FFFF hexadecimal), stays as written.
std::string DecodeCharacterReferences(std::string_view text);
