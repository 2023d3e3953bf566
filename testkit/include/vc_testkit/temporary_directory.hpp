#pragma once

#include <filesystem>
#include <string_view>

namespace vc_testkit {

// A new, empty directory with a unique name (`name_prefix` and six random
// characters) in the system's temporary directory, removed with its contents
// when the owner goes, even where a check took away the write or search
// permission of what it holds. Creation throws std::system_error naming the
// directory; removal never throws.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(std::string_view name_prefix = "vc-check");
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace vc_testkit
