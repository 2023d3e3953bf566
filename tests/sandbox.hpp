#pragma once

#include <filesystem>
#include <source_location>

namespace vc_suite {

// A new, empty directory with a unique name in the system's temporary
// directory, removed with its contents when the owner goes out of scope.
class SandboxRoot {
  public:
    explicit SandboxRoot(std::source_location where = std::source_location::current());
    SandboxRoot(const SandboxRoot&) = delete;
    SandboxRoot& operator=(const SandboxRoot&) = delete;
    ~SandboxRoot();

    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace vc_suite
