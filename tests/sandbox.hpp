#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

#include <vc_common/temporary_directory.hpp>
#include <vctest/live_sandbox.hpp>

namespace vc_suite {

// A new, empty directory with a unique name (`<prefix>-XXXXXX`) in
// TEST_TMPDIR when that is set and not empty, else in the system's temporary
// directory; removed with its contents when the owner goes out of scope,
// unless it was kept.
class SandboxRoot {
  public:
    explicit SandboxRoot(std::string_view prefix = "vc-sandbox",
                         std::source_location where = std::source_location::current());

    const std::filesystem::path& path() const noexcept { return directory_.path(); }
    // Leaves the directory in place, for a developer to look into.
    void keep() noexcept { directory_.keep(); }

  private:
    // Declared before the directory so that it leaves the runner's registry
    // only after the directory is gone; joined once the directory exists.
    std::optional<vctest::LiveSandbox> live_;
    vc_common::TemporaryDirectory directory_;
};

}  // namespace vc_suite
