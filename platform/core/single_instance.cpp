/*
 * Takes the per-user single-instance guard with an exclusive, non-blocking flock on a lock file.
 * The path comes from the user's runtime folder when lstat shows a directory the caller owns.
 * Otherwise it comes from a per-user folder under the fallback base, which must first be made
 * private. The guard keeps the locked descriptor until ReleaseInstanceGuard closes it.
 */
#include "platform/core/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string LockFileName(const std::string& name) { return name + ".lock"; }

// The fallback folder must be ours alone: another user could otherwise
// pre-create it and hold or redirect our lock.
bool PrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat, not stat, so a symlink put in the folder's place fails the directory test rather than
    // being followed.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // Group and other permission bits are cleared; when chmod fails the folder is refused.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

std::string Uid() { return std::to_string(::getuid()); }

// The user's own runtime folder (made by the login manager), when there is one.
bool UsableRuntimeFolder(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

InstanceGuardResult LockFile(InstanceGuard& guard, const std::string& lockPath) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceGuardResult::Unavailable;
    int rc;
    // Retried when a signal interrupts it; LOCK_NB makes a lock held elsewhere fail at once with
    // EWOULDBLOCK.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved before close can change it.
        int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? InstanceGuardResult::AlreadyRunning : InstanceGuardResult::Unavailable;
    }
    guard.fd = fd;
    return InstanceGuardResult::Acquired;
}

}  // namespace

std::string InstanceLockPathIn(const std::string& name, const std::string& runtimeBase,
                               const std::string& fallbackBase) {
    const std::string runtime = runtimeBase + "/" + Uid();
    if (UsableRuntimeFolder(runtime)) return runtime + "/" + LockFileName(name);
    // For name "Velmora" and uid 1000 this gives "/tmp/velmora-1000/Velmora.lock".
    return fallbackBase + "/velmora-" + Uid() + "/" + LockFileName(name);
}

std::string InstanceLockPath(const std::string& name) {
    return InstanceLockPathIn(name, UserRuntimeBase, GuardFallbackBase);
}

InstanceGuardResult AcquireInstanceGuardIn(InstanceGuard& guard, const std::string& name,
                                           const std::string& runtimeBase, const std::string& fallbackBase) {
    // A guard already held is closed first, so its old lock is dropped before locking again.
    ReleaseInstanceGuard(guard);
    const std::string path = InstanceLockPathIn(name, runtimeBase, fallbackBase);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!UsableRuntimeFolder(runtimeBase + "/" + Uid()) && !PrivateFolder(folder))
        return InstanceGuardResult::Unavailable;
    return LockFile(guard, path);
}

InstanceGuardResult AcquireInstanceGuard(InstanceGuard& guard, const std::string& name) {
    return AcquireInstanceGuardIn(guard, name, UserRuntimeBase, GuardFallbackBase);
}

void ReleaseInstanceGuard(InstanceGuard& guard) {
    if (guard.fd >= 0) ::close(guard.fd);
    guard.fd = -1;
}
