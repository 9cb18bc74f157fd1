#pragma once
// The single-instance guard: an advisory lock (flock) on a per-user lock
// file named after the guard ("Velmora" gives "Velmora.lock"). Its place
// depends on the user alone, never on environment variables, so every start
// by one user meets the same guard however it was started: the user's
// runtime folder /run/user/<uid> when that is a folder of the user's, else a
// private per-user folder /tmp/velmora-<uid>. The kernel drops the lock when
// the process ends, so a crash never leaves a stale guard. The lock file
// descriptor is close-on-exec: programs we start (a browser, a mail program)
// do not inherit the guard.
#include <string>

enum class InstanceGuardResult {
    Acquired,        // this process is now the one instance
    AlreadyRunning,  // another process holds the guard
    Unavailable,     // the lock file could not be made; no guard is held
};

struct InstanceGuard {
    int fd = -1;
};

// The system's places: the parent of the per-user runtime folders, and the
// base of the fallback folder.
inline constexpr const char* UserRuntimeBase = "/run/user";
inline constexpr const char* GuardFallbackBase = "/tmp";

// Where the guard's lock file lives, given the parent of the per-user
// runtime folders (normally UserRuntimeBase) and the fallback base
// (normally GuardFallbackBase).
std::string InstanceLockPathIn(const std::string& name, const std::string& runtimeBase,
                               const std::string& fallbackBase);
// The same for the system's places.
std::string InstanceLockPath(const std::string& name);

// Tries to take the guard named name; on Acquired the guard stays held
// until ReleaseInstanceGuard or the end of the process.
InstanceGuardResult AcquireInstanceGuard(InstanceGuard& guard, const std::string& name);
// The same with the places given as for InstanceLockPathIn.
InstanceGuardResult AcquireInstanceGuardIn(InstanceGuard& guard, const std::string& name,
                                           const std::string& runtimeBase, const std::string& fallbackBase);
void ReleaseInstanceGuard(InstanceGuard& guard);
