#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

#include "env_guard.hpp"
#include "env_lock.hpp"
#include "sandbox.hpp"

namespace vc_suite {

// One pass of the skeleton every test body runs in: take ENV_LOCK, create the
// sandbox root, point the suite environment at it. Members end in reverse
// order, also when a check fails: the guard restores the environment, then
// the sandbox is removed, then the lock is released.
class SandboxPass {
  public:
    explicit SandboxPass(std::optional<std::string_view> override_version,
                         std::source_location where = std::source_location::current())
        : sandbox_(where),
          guard_(set_suite_env(sandbox_.path(), sandbox_.path(), override_version, where)) {}

    const std::filesystem::path& root() const noexcept { return sandbox_.path(); }

  private:
    EnvLockHolder lock_;
    SandboxRoot sandbox_;
    EnvGuard guard_;
};

}  // namespace vc_suite
