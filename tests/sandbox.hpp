#pragma once

#include <filesystem>
#include <source_location>

#include <vc_common/temporary_directory.hpp>

namespace vc_suite {

// A new, empty directory with a unique name in TEST_TMPDIR when that is set
// and not empty, else in the system's temporary directory; removed with its
// contents when the owner goes out of scope, unless it was kept.
class SandboxRoot {
  public:
    explicit SandboxRoot(std::source_location where = std::source_location::current());

    const std::filesystem::path& path() const noexcept { return directory_.path(); }
    // Leaves the directory in place, for a developer to look into.
    void keep() noexcept { directory_.keep(); }

  private:
    vc_common::TemporaryDirectory directory_;
};

}  // namespace vc_suite
