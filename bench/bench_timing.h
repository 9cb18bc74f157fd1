// Timing helpers shared by the benchmarks that compare against djpeg.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// djpeg as a whole process, output thrown away: the yardstick every ratio is measured against.
inline double DjpegSeconds(const std::string& path) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("djpeg", "djpeg", "-outfile", "/dev/null", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "djpeg failed (is libjpeg-turbo-progs installed?)\n");
        std::exit(1);
    }
    return Seconds(Clock::now() - start);
}

}  // namespace bench
