#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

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
    SandboxRoot(const SandboxRoot&) = delete;
    SandboxRoot& operator=(const SandboxRoot&) = delete;
    ~SandboxRoot();

    const std::filesystem::path& path() const noexcept { return path_; }
    // Leaves the directory in place, for a developer to look into.
    void keep() noexcept { kept_ = true; }

  private:
    std::filesystem::path path_;
    bool kept_ = false;
    // Joined once the directory exists; leaves after the destructor removed it.
    std::optional<vctest::LiveSandbox> live_;
};

}  // namespace vc_suite
