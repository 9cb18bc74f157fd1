#include "platform/core/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_paths.h"

extern char** environ;

namespace {

// A second process that takes the guard and holds it until told to end (or
// is killed). It reports its outcome as one byte over a pipe.
class GuardHolder {
public:
    explicit GuardHolder(const std::string& runtimeDir) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            InstanceGuard guard;
            InstanceGuardResult r = AcquireInstanceGuardIn(guard, "Velmora", runtimeDir.c_str(), "/nonexistent");
            char c = static_cast<char>('0' + static_cast<int>(r));
            if (write(up[1], &c, 1) != 1) _exit(2);
            if (read(down[0], &c, 1) < 0) _exit(3);  // returns when the parent says so or dies
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild_ = down[1];
        char c = 0;
        if (read(up[0], &c, 1) == 1) result_ = static_cast<InstanceGuardResult>(c - '0');
        close(up[0]);
    }
    ~GuardHolder() { End(); }

    InstanceGuardResult Result() const { return result_; }

    // Lets the holder end normally and waits for it.
    void End() {
        if (pid_ <= 0) return;
        char c = 'x';
        if (write(toChild_, &c, 1) != 1) kill(pid_, SIGKILL);
        Reap();
    }
    // Ends the holder the hard way, as a crash would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Reap();
    }

private:
    void Reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        close(toChild_);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int toChild_ = -1;
    InstanceGuardResult result_ = InstanceGuardResult::Unavailable;
};

TEST(InstanceLockPath, RuntimeDirOrPrivateFallback) {
    testsupport::TempDir runtime, tmp;
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(InstanceLockPathIn("Velmora", runtime.path().c_str(), tmp.path()), runtime.path() + "/Velmora.lock");
    const std::string fallback = tmp.path() + "/velmora-" + uid + "/Velmora.lock";
    EXPECT_EQ(InstanceLockPathIn("Velmora", nullptr, tmp.path()), fallback);
    EXPECT_EQ(InstanceLockPathIn("Velmora", "", tmp.path()), fallback);
    EXPECT_EQ(InstanceLockPathIn("Velmora", "relative/run", tmp.path()), fallback);
    EXPECT_EQ(InstanceLockPathIn("Velmora", (runtime.path() + "/gone").c_str(), tmp.path()), fallback);
}

TEST(InstanceGuard, SecondProcessIsRefusedWhileTheFirstRuns) {
    testsupport::TempDir runtime;
    GuardHolder first(runtime.path());
    ASSERT_EQ(first.Result(), InstanceGuardResult::Acquired);

    InstanceGuard second;
    EXPECT_EQ(AcquireInstanceGuardIn(second, "Velmora", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::AlreadyRunning);
    EXPECT_EQ(second.fd, -1);
    // Another name is another guard.
    InstanceGuard other;
    EXPECT_EQ(AcquireInstanceGuardIn(other, "Other", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(other);

    first.End();
    EXPECT_EQ(AcquireInstanceGuardIn(second, "Velmora", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(second);
}

TEST(InstanceGuard, CrashedHolderLeavesNoStaleGuard) {
    testsupport::TempDir runtime;
    GuardHolder first(runtime.path());
    ASSERT_EQ(first.Result(), InstanceGuardResult::Acquired);
    first.Kill();
    ASSERT_TRUE(std::filesystem::exists(runtime.path() + "/Velmora.lock"));
    InstanceGuard guard;
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(guard);
}

TEST(InstanceGuard, ProgramsStartedByTheHolderDoNotInheritIt) {
    testsupport::TempDir runtime;
    InstanceGuard guard;
    ASSERT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    // Stands in for a browser opened from the program, outliving it.
    pid_t child = -1;
    char sleepArg0[] = "sleep", sleepArg1[] = "60";
    char* argv[] = {sleepArg0, sleepArg1, nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    ReleaseInstanceGuard(guard);

    GuardHolder next(runtime.path());
    EXPECT_EQ(next.Result(), InstanceGuardResult::Acquired);
    next.End();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(InstanceGuard, FallbackFolderIsMadePrivate) {
    testsupport::TempDir tmp;
    InstanceGuard guard;
    ASSERT_EQ(AcquireInstanceGuardIn(guard, "Velmora", nullptr, tmp.path()), InstanceGuardResult::Acquired);
    const std::string folder = tmp.path() + "/velmora-" + std::to_string(getuid());
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(lstat((folder + "/Velmora.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ReleaseInstanceGuard(guard);
}

TEST(InstanceGuard, FallbackFolderThatIsNotOursIsRefused) {
    testsupport::TempDir tmp, elsewhere;
    const std::string folder = tmp.path() + "/velmora-" + std::to_string(getuid());
    // Someone planted a link where our private folder belongs.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder.c_str()), 0);
    InstanceGuard guard;
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", nullptr, tmp.path()), InstanceGuardResult::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "/Velmora.lock"));

    if (geteuid() == 0) {
        // Owned by another user (only root can set this up).
        std::filesystem::remove(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", nullptr, tmp.path()), InstanceGuardResult::Unavailable);
    }
}

TEST(InstanceGuard, LockFileThatIsALinkIsRefused) {
    testsupport::TempDir runtime, elsewhere;
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), (runtime.path() + "/Velmora.lock").c_str()), 0);
    InstanceGuard guard;
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path().c_str(), "/nonexistent"),
              InstanceGuardResult::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("target")));
}

}  // namespace
