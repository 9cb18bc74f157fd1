#include "netutil/helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Bytes of memory the machine has; a file larger than that cannot be held.
std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Room for `size` more bytes at the end of data, and `after` bytes beyond
// them, in one growth; false (data unchanged) when it cannot be had.
bool MakeRoom(std::string& data, std::uint64_t size, std::size_t after) {
    const std::size_t start = data.size();
    if (size > PhysicalMemoryBytes() || size > data.max_size() - start - after) return false;
    try {
        data.reserve(start + static_cast<std::size_t>(size) + after);
        data.resize(start + static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace

std::string FileToString(const std::string& fileName) {
    std::string data;
    AppendFileToString(data, fileName);
    return data;
}

bool AppendFileToString(std::string& out, const std::string& fileName, std::size_t roomAfter) {
    std::string path = ExpandPath(fileName);
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t start = out.size();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (!MakeRoom(out, static_cast<std::uint64_t>(st.st_size), roomAfter)) {
            ::close(fd);
            return false;
        }
        const std::size_t size = out.size() - start;
        std::size_t got = 0;
        // The kernel may hand a large file over in several reads.
        while (got < size) {
            ssize_t n = ::read(fd, out.data() + start + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(start + got);
    }
    ::close(fd);
    return true;
}

bool StringToFile(const std::string& fileName, const std::string& data) {
    std::string path = ExpandPath(fileName);
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A failed close can mean the last bytes never reached the disk.
    bool closed = ::close(fd) == 0;
    return closed && done == data.size();
}
