#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

#include "env_guard.hpp"
#include "env_lock.hpp"
#include "sandbox.hpp"
#include "tool_run_log.hpp"

namespace vc_suite {

// One pass of the skeleton every test body runs in: take ENV_LOCK, create the
// sandbox root, point the suite environment at it. Members end in reverse
// order, also when a check fails: the guard restores the environment, then
// the sandbox is removed, then the lock is released. With VCTEST_KEEP_SANDBOX
// set (and not "0"), a second directory beside the sandbox (vc-rerun-XXXXXX)
// receives a copy of the sandbox before each tool run; a pass that fails
// keeps both, writes a rerun script per tool run into the second, and the
// failure output names the sandbox and the scripts. A pass that succeeds
// removes both.
class SandboxPass {
  public:
    explicit SandboxPass(std::optional<std::string_view> override_version,
                         std::source_location where = std::source_location::current());
    SandboxPass(const SandboxPass&) = delete;
    SandboxPass& operator=(const SandboxPass&) = delete;
    ~SandboxPass() noexcept(false);

    const std::filesystem::path& root() const noexcept { return sandbox_.path(); }

  private:
    EnvLockHolder lock_;
    SandboxRoot sandbox_;
    std::optional<SandboxRoot> kept_states_;
    ToolRunLog runs_;
    EnvGuard guard_;
    int uncaught_on_entry_;
};

}  // namespace vc_suite
