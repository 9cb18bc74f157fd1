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

// Room for `size` bytes; false when it cannot be had.
bool MakeRoom(std::string& data, std::uint64_t size) {
    if (size > PhysicalMemoryBytes() || size > data.max_size()) return false;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace

std::string FileToString(const std::string& fileName) {
    std::string path = ExpandPath(fileName);
    if (path.empty()) return {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (!MakeRoom(data, static_cast<std::uint64_t>(st.st_size))) {
            ::close(fd);
            return {};
        }
        std::size_t got = 0;
        // The kernel may hand a large file over in several reads.
        while (got < data.size()) {
            ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
    }
    ::close(fd);
    return data;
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
