// Peak memory of the program while it uploads one photo: the worker thread
// runs the real submission (multipart form, POST, result page) against a
// sink server in a child process, as after Start.
//
//   upload_memory_bench PHOTO
//
// Prints the photo's size and the process's peak resident memory (VmHWM), in
// bytes; bench/run.sh divides them. The sink answers with a Location only
// when the whole upload arrived, so a run that ends without weDone failed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "client/worker.h"
#include "netutil/helpers.h"

namespace {

bool SendAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One request per connection: reads the head and the announced body, keeps
// nothing of the body, answers and closes.
void ServeOne(int fd) {
    std::string head;
    char buffer[64 * 1024];
    std::size_t end = std::string::npos;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    long long length = 0;
    const std::size_t at = head.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::atoll(head.c_str() + at + 16);
    long long received = static_cast<long long>(head.size() - end - 4);
    while (received < length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received += n;
    }
    const bool post = head.compare(0, 5, "POST ") == 0;
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n";
    if (post && received == length && length > 0) answer += "Location: /result\r\n";
    SendAll(fd, answer + "\r\n");
}

[[noreturn]] void Sink(int listener) {
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        ServeOne(fd);
        ::close(fd);
    }
}

long long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PHOTO\n", argv[0]);
        return 2;
    }
    struct stat photo {};
    if (::stat(argv[1], &photo) != 0) {
        std::perror(argv[1]);
        return 1;
    }

    // The sink is set up before anything large exists, so its process holds
    // none of the parent's memory.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("sink");
        return 1;
    }
    const pid_t sink = ::fork();
    if (sink == 0) Sink(listener);
    ::close(listener);

    char folder[] = "/tmp/velmora-upload-XXXXXX";
    if (!::mkdtemp(folder)) {
        ::kill(sink, SIGKILL);
        return 1;
    }
    AppDir = folder;
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::setenv("VELMORA_SERVER_BASE_URL", base.c_str(), 1);

    int last = 0;
    {
        TThPhAss worker([&last](int event) { last = event; });
        worker.PhotoPath = argv[1];
        worker.RightEyeX = 100;
        worker.RightEyeY = 120;
        worker.LeftEyeX = 180;
        worker.LeftEyeY = 121;
        worker.PostSubmit();
        while (last != weDone && last != weFailed) {
            worker.ProcessSynchronizeQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const long long peak = PeakResidentBytes();
    ::kill(sink, SIGKILL);
    ::waitpid(sink, nullptr, 0);
    for (const char* name : {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"})
        std::remove((std::string(folder) + "/" + name).c_str());
    ::rmdir(folder);

    if (last != weDone) {
        std::fprintf(stderr, "the upload did not arrive whole\n");
        return 1;
    }
    std::printf("%lld %lld\n", static_cast<long long>(photo.st_size), peak);
    return 0;
}
