/*
 * Changes the three suite environment variables for a test and puts them back when the guard ends.
 * set_suite_env snapshots the old values and hands them to a guard before it changes anything, so
 * a change that fails halfway is already covered. Snapshots and names are matched by index, so the
 * order of the snapshots must follow EnvGuard::variables.
 */
#include "env_guard.hpp"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <system_error>

#include <vctest/check.hpp>

#include "text.hpp"

namespace vc_suite {
namespace {

std::optional<std::string> snapshot(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) {
        return std::nullopt;
    }
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    return std::string(value);
}

// On Linux, error 22 gives "Invalid argument (os error 22)".
std::string system_reason(int error_number) {
    return std::generic_category().message(error_number) + " (os error " +
           std::to_string(error_number) + ")";
}

std::string set_failure(const char* name, const std::string& value, int error_number) {
    return std::string("cannot set environment variable `") + name + "` to `" + value +
           "`: " + system_reason(error_number);
}

std::string remove_failure(const char* name, int error_number) {
    return std::string("cannot remove environment variable `") + name +
           "`: " + system_reason(error_number);
}

}  // namespace

void set_env_var(const char* name, const std::string& value, std::source_location where) {
    if (::setenv(name, value.c_str(), 1) != 0) {
        vctest::fail(set_failure(name, value, errno), where);
    }
}

void remove_env_var(const char* name, std::source_location where) {
    // Removing a variable that is not set counts as success, so callers need not check for it
    // first.
    if (::unsetenv(name) != 0) {
        vctest::fail(remove_failure(name, errno), where);
    }
}

EnvGuard::EnvGuard(std::array<std::optional<std::string>, 3> previous, std::source_location where)
    : previous_(std::move(previous)),
      where_(where),
      uncaught_on_entry_(std::uncaught_exceptions()) {}

// The source gives up ownership, so its destructor restores nothing and the old values are put
// back once, by the new guard.
EnvGuard::EnvGuard(EnvGuard&& other) noexcept
    : previous_(std::move(other.previous_)),
      where_(other.where_),
      owns_(std::exchange(other.owns_, false)),
      uncaught_on_entry_(other.uncaught_on_entry_) {}

EnvGuard::~EnvGuard() noexcept(false) {
    if (!owns_) {
        return;
    }
    std::string failures;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const char* name = variables[i];
        const auto& value = previous_[i];
        // The test is whether a value was saved, not whether it has text: a variable that was set
        // but empty is set to empty again, not removed.
        const int result = value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        if (result == 0) {
            continue;
        }
        if (!failures.empty()) {
            failures += '\n';
        }
        failures += value ? set_failure(name, *value, errno) : remove_failure(name, errno);
    }
    if (failures.empty()) {
        return;
    }
    // A count above the one at construction means an exception is unwinding through the guard's
    // scope, and throwing a second one there would end the process. A guard built while the count
    // was 1 and ended at 1 still reports normally.
    if (std::uncaught_exceptions() > uncaught_on_entry_) {
        std::cerr << failures << '\n';
        return;
    }
    vctest::fail(std::move(failures), where_);
}

EnvGuard set_suite_env(const std::filesystem::path& home, const std::filesystem::path& plugin_root,
                       std::optional<std::string_view> override_version,
                       std::source_location where) {
    std::array<std::optional<std::string>, 3> previous{snapshot(EnvGuard::variables[0]),
                                                       snapshot(EnvGuard::variables[1]),
                                                       snapshot(EnvGuard::variables[2])};
    EnvGuard guard(std::move(previous), where);
    set_env_var("KVR_HOME", home.native(), where);
    set_env_var("CLAUDE_PLUGIN_ROOT", plugin_root.native(), where);
    if (override_version) {
        set_env_var("KVR_OVERRIDE_PKG_VERSION", std::string(*override_version), where);
    } else {
        remove_env_var("KVR_OVERRIDE_PKG_VERSION", where);
    }
    return guard;
}

}  // namespace vc_suite
