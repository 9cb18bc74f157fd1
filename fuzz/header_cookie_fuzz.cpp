// Feeds every line of the input to both list parsers.
#include <cstdint>
#include <string>

#include "client/cookie_list.h"
#include "client/header_list.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HeaderList headers;
    CookieList cookies;
    std::size_t start = 0;
    // The <= lets an empty input, or one ending in a newline, still feed a final empty line to
    // both parsers. For example, "a\n" gives the lines "a" and "".
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        const std::string line = text.substr(start, end - start);
        int before = headers.Count();
        int h = headers.ParseHeaderLine(line);
        // ParseHeaderLine must either give -1 and add nothing, or add exactly one header and give
        // its index, which equals the count before the call.
        FUZZ_CHECK(h == -1 ? headers.Count() == before : h == before && headers.Count() == before + 1);
        int c = cookies.ParseCookie(line);
        // ParseCookie may give the index of any existing cookie, not only a newly added one, so a
        // repeated name can reuse a slot.
        FUZZ_CHECK(c >= -1 && c < cookies.Count());
        // Breaking here is required: setting start to npos + 1 would wrap to 0 and loop forever.
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    // One pair per cookie name, whatever the letter case.
    for (int i = 0; i < cookies.Count(); ++i)
        FUZZ_CHECK(cookies.Find(cookies.Names[static_cast<std::size_t>(i)]) == i);
    const std::string ht = headers.HeaderText();
    // An empty header list must produce empty text, and the same holds for the cookies below.
    FUZZ_CHECK(headers.Count() > 0 || ht.empty());
    const std::string ct = cookies.CookieText();
    FUZZ_CHECK(cookies.Count() > 0 || ct.empty());
    return 0;
}
