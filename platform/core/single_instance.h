#pragma once
// The single-instance guard: an advisory lock (flock) on a per-user lock
// file named after the guard ("Velmora" gives "Velmora.lock") in
// $XDG_RUNTIME_DIR, or in a private per-user folder under /tmp when that is
// not set. The kernel drops the lock when the process ends, so a crash never
// leaves a stale guard. The lock file descriptor is close-on-exec: programs
// we start (a browser, a mail program) do not inherit the guard.
#include <string>

enum class InstanceGuardResult {
    Acquired,        // this process is now the one instance
    AlreadyRunning,  // another process holds the guard
    Unavailable,     // the lock file could not be made; no guard is held
};

struct InstanceGuard {
    int fd = -1;
};

// Where the guard's lock file lives, from the given $XDG_RUNTIME_DIR value
// (nullptr or relative: not usable) and fallback base (normally "/tmp").
std::string InstanceLockPathIn(const std::string& name, const char* runtimeDir,
                               const std::string& fallbackBase);
// The same for this process's environment and "/tmp".
std::string InstanceLockPath(const std::string& name);

// Tries to take the guard named name; on Acquired the guard stays held
// until ReleaseInstanceGuard or the end of the process.
InstanceGuardResult AcquireInstanceGuard(InstanceGuard& guard, const std::string& name);
// The same with the places given as for InstanceLockPathIn.
InstanceGuardResult AcquireInstanceGuardIn(InstanceGuard& guard, const std::string& name, const char* runtimeDir,
                                           const std::string& fallbackBase);
void ReleaseInstanceGuard(InstanceGuard& guard);
