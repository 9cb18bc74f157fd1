#pragma once
// Restores an environment variable, or its absence, when the test is done.
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvGuard() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Sets the variable (or with nullopt unsets it) while the object lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : guard_(name) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }

private:
    EnvGuard guard_;
};

}  // namespace testsupport
