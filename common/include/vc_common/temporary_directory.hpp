#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vc_common {

// Removes `root` and all it holds, also where a check took away the write or
// search permission of what it holds. Never throws; the error of the removal
// itself, if any, is returned.
std::error_code remove_tree(const std::filesystem::path& root) noexcept;

// A new, empty directory with a unique name (`name_prefix` and six random
// characters) in `parent`, by default the system's temporary directory;
// removed with its contents when the owner goes, even where a check took away
// the write or search permission of what it holds, unless it was kept.
// Creation throws std::system_error naming the directory; removal never throws.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(std::string_view name_prefix = "vc-check");
    TemporaryDirectory(std::string_view name_prefix, const std::filesystem::path& parent);
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    // Leaves the directory in place when the owner goes.
    void keep() noexcept { kept_ = true; }

  private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace vc_common
