// Splits arbitrary URLs; every part must be a piece of the URL.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "netutil/helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    UrlParts p = SplitUrl(url);
    if (url.empty()) FUZZ_CHECK(p.Scheme.empty() && p.Host.empty() && p.Path.empty());
    for (const std::string* part : {&p.User, &p.Password, &p.Host, &p.Port, &p.Path})
        FUZZ_CHECK(url.find(*part) != std::string::npos);
    FUZZ_CHECK(p.User.size() + p.Password.size() + p.Host.size() + p.Port.size() + p.Path.size() <= url.size());
    // The one path that need not begin with "/": "http:" followed by a relative one.
    const bool httpColon = url.size() > 6 && (url[0] | 0x20) == 'h' && (url[1] | 0x20) == 't' &&
                           (url[2] | 0x20) == 't' && (url[3] | 0x20) == 'p' && url[4] == ':';
    FUZZ_CHECK(p.Path.empty() || p.Path[0] == '/' || (httpColon && p.Path == url.substr(5)));
    FUZZ_CHECK(p.Host.find('/') == std::string::npos || p.Path == url);
    return 0;
}
