#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace vc_suite {

// The three suite variables as they were before a test changed them. Ending
// the guard restores them: a variable that was absent (or held no valid
// UTF-8) is removed, any other gets its old text back.
class EnvGuard {
  public:
    static constexpr std::array<const char*, 3> variables{"KVR_HOME", "CLAUDE_PLUGIN_ROOT",
                                                          "KVR_OVERRIDE_PKG_VERSION"};

    EnvGuard(EnvGuard&& other) noexcept;
    EnvGuard& operator=(EnvGuard&&) = delete;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    // Stops the test when a variable cannot be restored, unless the test is
    // already stopping; every variable is attempted either way.
    ~EnvGuard() noexcept(false);

  private:
    friend EnvGuard set_suite_env(const std::filesystem::path&, const std::filesystem::path&,
                                  std::optional<std::string_view>, std::source_location);
    EnvGuard(std::array<std::optional<std::string>, 3> previous, std::source_location where);

    std::array<std::optional<std::string>, 3> previous_;
    std::source_location where_;
    bool owns_ = true;
    int uncaught_on_entry_;
};

// Points KVR_HOME and CLAUDE_PLUGIN_ROOT at the sandbox and sets or removes
// KVR_OVERRIDE_PKG_VERSION; the returned guard undoes it. Call only while
// holding ENV_LOCK.
EnvGuard set_suite_env(const std::filesystem::path& home, const std::filesystem::path& plugin_root,
                       std::optional<std::string_view> override_version,
                       std::source_location where = std::source_location::current());

// setenv/unsetenv that stop the test with the variable, the value and the
// system's reason when the system refuses.
void set_env_var(const char* name, const std::string& value, std::source_location where);
void remove_env_var(const char* name, std::source_location where);

}  // namespace vc_suite
