// velmora-server's command line, and the program itself: it serves until
// SIGTERM or SIGINT and then exits cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/server_options.h"
#include "support/test_paths.h"
#include "tests/server/server_test_support.h"

// Passed as the child's environment to posix_spawn, so the spawned server sees the same variables,
// such as HOME and XDG_DATA_HOME, as the test process.
extern char** environ;

namespace vs = velmora::server;

namespace {

// Puts a program name in argv[0] as a real command line has, so the options start at index 1. The
// third argument is the fallback data folder, which the defaults test expects back unchanged when
// --data is absent.
vs::CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "velmora-server");
    return vs::ParseCommandLine(static_cast<int>(args.size()), args.data(), "/home/u/.local/share/velmora-server");
}

// The program started with its stderr on a pipe.
struct Program {
    // Stays -1 when pipe2 or posix_spawn failed and after Exit has reaped the child, so the
    // destructor never signals or waits on a pid it no longer owns.
    pid_t pid = -1;
    // Read end of the one pipe that carries both the child's stdout and stderr; -1 if the pipe
    // could not be made.
    int err = -1;

    explicit Program(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        const std::string exe = std::string(VELMORA_BIN_DIR) + "/velmora-server";
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fds[2];
        // O_CLOEXEC keeps both ends out of every spawned child except through the dup2 copies,
        // which are created without that flag. A second Program started while the first is alive
        // therefore does not hold the first one's write end, which would stop the first pipe from
        // ever reaching end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both streams go to the pipe, so ReadUntil finds help text and error text whichever
        // stream the program writes them to.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // Failure is recorded as -1 so that ASSERT_GT(pid, 0) in the tests catches it.
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        err = fds[0];
    }
    // WNOHANG returns 0 only while the child still runs; it is then killed and reaped with a
    // blocking wait. A child that has already ended is reaped by the WNOHANG call itself.
    ~Program() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (err >= 0) ::close(err);
    }

    // Output until a line containing `marker` has come, or 30 s have passed.
    std::string ReadUntil(const std::string& marker) {
        std::string out;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The marker is searched in all output gathered so far, so a marker split across two reads
        // is still found. Output read in the same chunk after the marker is returned too.
        while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
            pollfd p{err, POLLIN, 0};
            // The 200 ms timeout lets the loop recheck the deadline. A timeout or an error such as
            // EINTR just tries again.
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(err, buf, sizeof buf);
            // 0 means every write end has closed, which happens when the child exits. What arrived
            // is returned even without the marker, and the callers' find() then fails.
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

    // No exit status (0..255) and no 128 + signal value can equal this, so a still-running server
    // never matches an expected status.
    static constexpr int kRunning = -1000;
    // The exit status once the program has ended (waiting up to 30 s);
    // 128 + signal when a signal ended it; kRunning if it is still running.
    int Exit() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            // Polls every 20 ms instead of blocking, so a server that never exits fails the test
            // after 30 s instead of hanging it.
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // Cleared so the destructor skips the already reaped pid.
                pid = -1;
                // For example exit(2) gives 2, and death by SIGKILL (9) gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // waitpid fails for a pid of -1 or a pid that is not a child; this also reports
            // kRunning.
            if (r < 0) return kRunning;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return kRunning;
    }
};

int PortFromLog(const std::string& log) {
    const std::string marker = "serving http://127.0.0.1:";
    const std::size_t at = log.find(marker);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + marker.size());
}

}  // namespace

TEST(ServerCommandLine, DefaultsServeTheClientsDefaultUrl) {
    const vs::CommandLine cl = Parse({});
    ASSERT_TRUE(cl.ok);
    EXPECT_FALSE(cl.show_help);
    EXPECT_EQ(cl.config.address, "127.0.0.1");
    EXPECT_EQ(cl.config.port, 8317);
    EXPECT_EQ(vs::DefaultPort(), 8317);
    EXPECT_EQ(cl.config.data_dir, "/home/u/.local/share/velmora-server");
}

TEST(ServerCommandLine, ReadsItsOptionsAndRefusesBadOnes) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string address, data;
        int port;
    };
    // Accepts both "--opt value" and "--opt=value". Port 0 is valid; the program tests pass it and
    // then read the real port from the log. Refused: 65536, which is above the 16-bit range,
    // trailing letters, a negative number, a missing value, an empty data folder, an unknown
    // option and a bare positional word.
    const Case cases[] = {
        {{"--port", "9000", "--address", "0.0.0.0", "--data", "/srv/v"}, true, "0.0.0.0", "/srv/v", 9000},
        {{"--port=0", "--data=/d"}, true, "127.0.0.1", "/d", 0},
        {{"--port", "65536"}, false, "", "", 0},
        {{"--port", "80a"}, false, "", "", 0},
        {{"--port", "-1"}, false, "", "", 0},
        {{"--port"}, false, "", "", 0},
        {{"--data", ""}, false, "", "", 0},
        {{"--verbose"}, false, "", "", 0},
        {{"8317"}, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        const vs::CommandLine cl = Parse(c.args);
        EXPECT_EQ(cl.ok, c.ok) << cl.error;
        // Refused cases only need some error text; their address, data and port columns are never
        // compared.
        if (!c.ok) {
            EXPECT_FALSE(cl.error.empty());
            continue;
        }
        EXPECT_EQ(cl.config.address, c.address);
        EXPECT_EQ(cl.config.data_dir, c.data);
        EXPECT_EQ(cl.config.port, c.port);
    }
    // --help still wins when it comes after otherwise valid options.
    EXPECT_TRUE(Parse({"--port", "1", "--help"}).show_help);
}

TEST(ServerCommandLine, DataFolderFollowsXdgDataHome) {
    // An absolute XDG_DATA_HOME is used as is. A relative or null one falls back to the home
    // folder's .local/share. With an empty XDG value and no home, a relative folder name is used.
    EXPECT_EQ(vs::DefaultDataDir("/x/data", "/home/u"), "/x/data/velmora-server");
    // A relative XDG_DATA_HOME is to be ignored.
    EXPECT_EQ(vs::DefaultDataDir("rel", "/home/u"), "/home/u/.local/share/velmora-server");
    EXPECT_EQ(vs::DefaultDataDir(nullptr, "/home/u"), "/home/u/.local/share/velmora-server");
    EXPECT_EQ(vs::DefaultDataDir("", nullptr), "velmora-server-data");
}

TEST(ServerProgram, ServesUntilASignalThenExitsCleanly) {
    // Each signal gets a fresh data folder and a fresh process, so the second run starts from
    // nothing the first one left.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        testsupport::TempDir data;
        Program server({"--port", "0", "--address", "127.0.0.1", "--data", data.path()});
        ASSERT_GT(server.pid, 0);
        const int port = PortFromLog(server.ReadUntil("serving http://"));
        ASSERT_GT(port, 0);
        // Proves the server answers before it is signalled.
        const servertest::HttpAnswer probe = servertest::Exchange(port, servertest::ClientGetRequest("/cgi-bin/index/u/&z=u2"));
        EXPECT_EQ(probe.status, 200);
        // An idle client connection must not hold the server up.
        servertest::Connection idle(port);
        ASSERT_EQ(::kill(server.pid, signal), 0);
        // 0 means the program returned normally; being ended by the signal itself would report 128
        // + signal.
        EXPECT_EQ(server.Exit(), 0);
    }
}

TEST(ServerProgram, HelpAndBadOptions) {
    {
        Program help({"--help"});
        // Reading stops at the first "SIGTERM" or at end of file, so the "--port N" line must come
        // no later than that point of the output.
        const std::string out = help.ReadUntil("SIGTERM");
        EXPECT_NE(out.find("--port N"), std::string::npos);
        EXPECT_EQ(help.Exit(), 0);
    }
    {
        Program bad({"--port", "x"});
        // The error message must appear no later than the chunk that holds "Usage".
        EXPECT_NE(bad.ReadUntil("Usage").find("--port takes a number"), std::string::npos);
        // Bad options exit with 2, while the failure to listen below exits with 1, so the two
        // kinds of failure can be told apart.
        EXPECT_EQ(bad.Exit(), 2);
    }
    {
        // The port is taken: the program says so and fails.
        testsupport::TempDir data;
        // first lives until the end of the block, so its port stays bound while second tries the
        // same port with the same data folder.
        Program first({"--port", "0", "--data", data.path()});
        const int port = PortFromLog(first.ReadUntil("serving http://"));
        ASSERT_GT(port, 0);
        Program second({"--port", std::to_string(port), "--data", data.path()});
        EXPECT_NE(second.ReadUntil("cannot listen").find("cannot listen"), std::string::npos);
        EXPECT_EQ(second.Exit(), 1);
    }
}
