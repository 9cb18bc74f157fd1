// velmora-server: runs the reference recognition server until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

#include "server/recognition_server.h"
#include "server/server_options.h"

using namespace velmora::server;

int main(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv, DefaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    if (!cl.ok) {
        std::fprintf(stderr, "velmora-server: %s\n\n%s", cl.error.c_str(), UsageText().c_str());
        return 2;
    }
    if (cl.show_help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    cl.config.log = [](const std::string& line) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
        std::fprintf(stderr, "velmora-server %s %s\n", stamp, line.c_str());
    };

    // The signals are taken by one thread with sigwait, so stopping happens
    // in ordinary code rather than in a signal handler. Threads started
    // later inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A thousand connections need more descriptors than the usual soft limit
    // of 1024 leaves beside the data files: take what the hard limit allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    RecognitionServer server(cl.config);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "velmora-server: %s\n", error.c_str());
        return 1;
    }
    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        std::fprintf(stderr, "velmora-server: stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
        server.Stop();
    });
    server.Wait();
    server.Stop();
    // The waiter is still blocked if the server stopped on its own: wake it.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
