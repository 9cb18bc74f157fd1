/*
 * Records the working directory at startup and finds the running executable's folder from
 * /proc/self/exe. Each doubles its buffer whenever the path does not fit.
 */
#include "netutil/helpers.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

std::string AppDir;
std::string StartDir;

void CaptureStartDir() {
    // Only the first successful call sets StartDir.
    if (!StartDir.empty()) return;
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) {
            StartDir = buf.data();
            return;
        }
        if (errno != ERANGE) return;
        buf.resize(buf.size() * 2);
    }
}

std::string ExecutableFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink truncates without a terminator, so a result that fills the buffer may be cut
        // and is retried with a larger one.
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<std::size_t>(n));
            std::size_t slash = exe.rfind('/');
            if (slash == std::string::npos) return {};
            return slash == 0 ? std::string("/") : exe.substr(0, slash);
        }
        buf.resize(buf.size() * 2);
    }
}
