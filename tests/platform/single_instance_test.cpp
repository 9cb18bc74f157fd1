/*
 * Tests the single-instance guard, which locks a per-name file in the user's runtime folder or in
 * a private uid-named fallback folder under the temp directory. GuardHolder takes the guard in a
 * forked process and reports over a pipe, so refusal, release and crash recovery are checked
 * across real processes. Other tests check where the lock file goes under each environment, and
 * that planted links or foreign folders make acquisition return Unavailable.
 */
#include "platform/core/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/env_guard.h"
#include "support/test_paths.h"

// posix_spawnp below takes the environment block explicitly.
extern char** environ;

namespace {

// A stand-in for /run/user: a temporary folder holding the user's own
// runtime folder, named after the uid.
class RuntimeBase {
public:
    // Creating the uid-named folder up front makes it count as the user's runtime folder.
    RuntimeBase() { std::filesystem::create_directory(Folder()); }
    const std::string& path() const { return base_.path(); }
    std::string Folder() const { return base_.path() + "/" + std::to_string(getuid()); }

private:
    testsupport::TempDir base_;
};

// A second process that takes the guard and holds it until told to end (or
// is killed). It reports its outcome as one byte over a pipe.
class GuardHolder {
public:
    // up carries the child's one-byte result, and down lets the parent release the child. If a
    // pipe cannot be made, no child starts and Result stays Unavailable.
    explicit GuardHolder(const std::string& runtimeBase) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        // In the child, the guard lives until _exit, so it stays held while the child waits on
        // down. _exit skips the atexit handlers copied from the test process.
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            InstanceGuard guard;
            InstanceGuardResult r = AcquireInstanceGuardIn(guard, "Velmora", runtimeBase, "/nonexistent");
            // The result travels as one digit, '0' plus its enum value, and is decoded the same
            // way in the parent.
            char c = static_cast<char>('0' + static_cast<int>(r));
            if (write(up[1], &c, 1) != 1) _exit(2);
            // read returns 0 when the parent's end closes, so the child also ends if the parent
            // dies.
            if (read(down[0], &c, 1) < 0) _exit(3);  // returns when the parent says so or dies
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild_ = down[1];
        char c = 0;
        // Blocks until the child has tried the guard, so Result is settled when the constructor
        // returns.
        if (read(up[0], &c, 1) == 1) result_ = static_cast<InstanceGuardResult>(c - '0');
        close(up[0]);
    }
    ~GuardHolder() { End(); }

    InstanceGuardResult Result() const { return result_; }

    // Lets the holder end normally and waits for it.
    void End() {
        if (pid_ <= 0) return;
        char c = 'x';
        // If the byte cannot be sent, the child is killed so that Reap does not wait forever.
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
    // Waiting for the child means it has ended before the test goes on. Setting pid_ to -1 makes a
    // later End, Kill or the destructor do nothing.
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

// The lock goes in the uid-named folder under the runtime base. A base without that folder, a
// missing base, or a uid entry that is a file all fall back to the private folder under tmp.
TEST(InstanceLockPath, UsersRuntimeFolderOrPrivateFallback) {
    RuntimeBase runtime;
    testsupport::TempDir tmp, noRuntime, fileRuntime;
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(InstanceLockPathIn("Velmora", runtime.path(), tmp.path()), runtime.Folder() + "/Velmora.lock");
    const std::string fallback = tmp.path() + "/velmora-" + uid + "/Velmora.lock";
    EXPECT_EQ(InstanceLockPathIn("Velmora", noRuntime.path(), tmp.path()), fallback);
    EXPECT_EQ(InstanceLockPathIn("Velmora", runtime.path() + "/gone", tmp.path()), fallback);
    ASSERT_TRUE(testsupport::WriteFileBytes(fileRuntime.file(uid), "not a folder"));
    EXPECT_EQ(InstanceLockPathIn("Velmora", fileRuntime.path(), tmp.path()), fallback);
    if (geteuid() == 0) {
        // A runtime folder that belongs to someone else is not the user's.
        ASSERT_EQ(chown(runtime.Folder().c_str(), 65534, 65534), 0);
        EXPECT_EQ(InstanceLockPathIn("Velmora", runtime.path(), tmp.path()), fallback);
    }
}

// However the program was started (from a desktop session, a terminal
// without XDG_RUNTIME_DIR, a script that points it elsewhere), one user's
// starts meet one guard.
TEST(InstanceGuard, OneUserMeetsOneGuardWhateverTheEnvironment) {
    // The first guard is taken while XDG_RUNTIME_DIR names a temp folder. Each later start unsets
    // TMPDIR and changes or removes XDG_RUNTIME_DIR, yet must compute the same path and be
    // refused.
    testsupport::EnvGuard runtimeVar("XDG_RUNTIME_DIR"), tmpVar("TMPDIR");
    testsupport::TempDir elsewhere, other;
    const std::string name = "VelmoraGuardTest-" + std::to_string(getpid());
    setenv("XDG_RUNTIME_DIR", elsewhere.path().c_str(), 1);
    setenv("TMPDIR", other.path().c_str(), 1);
    const std::string place = InstanceLockPath(name);
    InstanceGuard first;
    ASSERT_EQ(AcquireInstanceGuard(first, name), InstanceGuardResult::Acquired);

    const char* runtimeDirs[] = {nullptr, "", "relative", other.path().c_str()};
    for (const char* runtimeDir : runtimeDirs) {
        if (runtimeDir) setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        else unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
        EXPECT_EQ(InstanceLockPath(name), place) << (runtimeDir ? runtimeDir : "(unset)");
        InstanceGuard second;
        EXPECT_EQ(AcquireInstanceGuard(second, name), InstanceGuardResult::AlreadyRunning)
            << (runtimeDir ? runtimeDir : "(unset)");
        ReleaseInstanceGuard(second);
    }
    ReleaseInstanceGuard(first);
    std::filesystem::remove(place);
    // The shared path does not come from the XDG_RUNTIME_DIR set at the start.
    EXPECT_EQ(place.rfind(elsewhere.path(), 0), std::string::npos);
}

TEST(InstanceGuard, SecondProcessIsRefusedWhileTheFirstRuns) {
    RuntimeBase runtime;
    GuardHolder first(runtime.path());
    ASSERT_EQ(first.Result(), InstanceGuardResult::Acquired);

    InstanceGuard second;
    EXPECT_EQ(AcquireInstanceGuardIn(second, "Velmora", runtime.path(), "/nonexistent"),
              InstanceGuardResult::AlreadyRunning);
    // A refused guard is left holding no descriptor.
    EXPECT_EQ(second.fd, -1);
    // Another name is another guard.
    InstanceGuard other;
    EXPECT_EQ(AcquireInstanceGuardIn(other, "Other", runtime.path(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(other);

    first.End();
    // The holder has been reaped, so the same guard object, refused before, now succeeds.
    EXPECT_EQ(AcquireInstanceGuardIn(second, "Velmora", runtime.path(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(second);
}

TEST(InstanceGuard, CrashedHolderLeavesNoStaleGuard) {
    RuntimeBase runtime;
    GuardHolder first(runtime.path());
    ASSERT_EQ(first.Result(), InstanceGuardResult::Acquired);
    // SIGKILL gives the holder no chance to clean up, and the lock file remains, yet the next
    // acquire succeeds, so the file being there does not mean a holder is running.
    first.Kill();
    ASSERT_TRUE(std::filesystem::exists(runtime.Folder() + "/Velmora.lock"));
    InstanceGuard guard;
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    ReleaseInstanceGuard(guard);
}

TEST(InstanceGuard, ProgramsStartedByTheHolderDoNotInheritIt) {
    RuntimeBase runtime;
    InstanceGuard guard;
    ASSERT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path(), "/nonexistent"),
              InstanceGuardResult::Acquired);
    // Stands in for a browser opened from the program, outliving it.
    pid_t child = -1;
    char sleepArg0[] = "sleep", sleepArg1[] = "60";
    char* argv[] = {sleepArg0, sleepArg1, nullptr};
    // sleep is still running when the guard is released. The next acquire succeeding shows that
    // the spawned program does not keep the lock.
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    ReleaseInstanceGuard(guard);

    GuardHolder next(runtime.path());
    EXPECT_EQ(next.Result(), InstanceGuardResult::Acquired);
    next.End();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(InstanceGuard, FallbackFolderIsMadePrivate) {
    testsupport::TempDir tmp, noRuntime;
    InstanceGuard guard;
    ASSERT_EQ(AcquireInstanceGuardIn(guard, "Velmora", noRuntime.path(), tmp.path()), InstanceGuardResult::Acquired);
    const std::string folder = tmp.path() + "/velmora-" + std::to_string(getuid());
    struct stat st {};
    // lstat makes a link in place of the folder fail the S_ISDIR check rather than pass as its
    // target.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(lstat((folder + "/Velmora.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ReleaseInstanceGuard(guard);
}

TEST(InstanceGuard, FallbackFolderThatIsNotOursIsRefused) {
    testsupport::TempDir tmp, elsewhere, noRuntime;
    const std::string folder = tmp.path() + "/velmora-" + std::to_string(getuid());
    // Someone planted a link where our private folder belongs.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder.c_str()), 0);
    InstanceGuard guard;
    // The acquire fails without following the link, so nothing is created in the link's target.
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", noRuntime.path(), tmp.path()), InstanceGuardResult::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "/Velmora.lock"));

    if (geteuid() == 0) {
        // Owned by another user (only root can set this up).
        std::filesystem::remove(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        // A real folder owned by another uid is refused as well.
        EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", noRuntime.path(), tmp.path()), InstanceGuardResult::Unavailable);
    }
}

TEST(InstanceGuard, LockFileThatIsALinkIsRefused) {
    RuntimeBase runtime;
    testsupport::TempDir elsewhere;
    // The lock path is a link to a file that does not exist yet; acquiring must fail without
    // creating it.
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), (runtime.Folder() + "/Velmora.lock").c_str()), 0);
    InstanceGuard guard;
    EXPECT_EQ(AcquireInstanceGuardIn(guard, "Velmora", runtime.path(), "/nonexistent"),
              InstanceGuardResult::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("target")));
}

}  // namespace
