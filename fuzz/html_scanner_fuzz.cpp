// Cuts arbitrary pages into items; items must tile the page exactly.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "netutil/html_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    // Position 1 with length 0 makes the first call give the item that starts at the page's first
    // byte.
    std::int64_t pos = 1;
    std::int64_t len = 0;
    // expected holds the position just past the previous item. Each new item must start there, so
    // items can neither leave gaps nor overlap.
    std::int64_t expected = 1;
    for (;;) {
        int kind = NextTag(page, pos, len);
        if (kind == 0) break;
        FUZZ_CHECK(kind == 1 || kind == 2);
        FUZZ_CHECK(pos == expected);
        FUZZ_CHECK(len >= 1 && pos + len - 1 <= static_cast<std::int64_t>(page.size()));
        // pos counts from 1, so pos - 1 is the substring index.
        const std::string item = page.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
        FUZZ_CHECK((kind == 1) == (item[0] == '<'));
        // A text run stops before the next '<', so it never contains one.
        if (kind == 2) FUZZ_CHECK(item.find('<') == std::string::npos);
        if (kind == 1) {
            const std::string name = TagName(item);
            FUZZ_CHECK(name.size() <= item.size());
            for (const char* attr : {"src", "alt", "href"}) {
                const std::string v = TagAttr(item, attr);
                FUZZ_CHECK(v.size() < item.size());
                // A non-empty value must be a substring of the tag it was read from.
                FUZZ_CHECK(v.empty() || item.find(v) != std::string::npos);
            }
        }
        expected = pos + len;
    }
    // The items must cover every byte: a 10-byte page ends with expected 11, and an empty page
    // gives no items and ends with 1.
    FUZZ_CHECK(expected == static_cast<std::int64_t>(page.size()) + 1);
    // Any text handed to the attribute functions, whole tag or not.
    (void)TagName(page);
    (void)TagAttr(page, "src");
    return 0;
}
