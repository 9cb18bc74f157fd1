// Expands arbitrary names: a result is absolute and holds no "." or ".." step.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "netutil/helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The globals are reset before each input, so every expansion starts from the same start and
    // program folders.
    StartDir = "/start/dir";
    AppDir = "/app";
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::string full = ExpandPath(path);
    // An empty name must expand to exactly the start folder.
    if (path.empty()) FUZZ_CHECK(full == StartDir);
    if (full.empty()) return 0;
    FUZZ_CHECK(full[0] == '/');
    FUZZ_CHECK(full.find('\0') == std::string::npos);
    // Splits the result on "/" after the leading slash: "/a/b" is checked as "a" and "b". A
    // doubled slash yields an empty name, which passes.
    std::size_t start = 1;
    for (;;) {
        std::size_t slash = full.find('/', start);
        const std::string name = full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        FUZZ_CHECK(name != "." && name != "..");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Expanding again changes nothing but one more doubled "/".
    const std::string again = ExpandPath(full);
    // Expanding an already expanded path must give a non-empty result that is no longer than the
    // input.
    FUZZ_CHECK(!again.empty());
    FUZZ_CHECK(again.size() <= full.size());
    return 0;
}
