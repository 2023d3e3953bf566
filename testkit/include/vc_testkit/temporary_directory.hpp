#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vc_testkit {

// Removes `root` and all it holds, also where a check took away the write or
// search permission of what it holds. Never throws; the error of the removal
// itself, if any, is returned.
std::error_code remove_tree(const std::filesystem::path& root) noexcept;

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
