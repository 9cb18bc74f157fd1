#include "netutil/helpers.h"

#include <string>
#include <vector>

namespace {

// Splits the part after the leading "/" into names; empty names (from a
// doubled "/" or a trailing "/") are kept so the path keeps its shape.
std::vector<std::string> SplitNames(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 1;
    for (;;) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            names.push_back(path.substr(start));
            return names;
        }
        names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

}  // namespace

std::string ExpandPath(const std::string& path) {
    if (path.empty()) return StartDir;
    // The file calls stop at the first NUL: such a name would open another file.
    if (path.find('\0') != std::string::npos) return {};

    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        if (StartDir.empty()) return {};
        full = StartDir + "/" + path;
    }

    // The first doubled "/" collapses once; this also mends the join with a
    // StartDir of "/". Later doubled ones stay.
    std::size_t dbl = full.find("//");
    if (dbl != std::string::npos) full.erase(dbl, 1);

    // Only a whole "." or ".." name is a step; "..photos" or "..." are names.
    std::vector<std::string> kept;
    for (std::string& name : SplitNames(full)) {
        if (name == ".") continue;
        if (name == "..") {
            // Like the kernel: empty names from a doubled "/" are no folder.
            while (!kept.empty() && kept.back().empty()) kept.pop_back();
            if (kept.empty()) return {};  // above the root
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(name));
    }

    std::string out;
    for (const std::string& name : kept) {
        out += '/';
        out += name;
    }
    return out.empty() ? std::string("/") : out;
}
