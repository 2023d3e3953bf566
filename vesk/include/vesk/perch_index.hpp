#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Which perch each host session was last resolved to, one small file per session in a
// directory outside veskery (other programs take every entry of veskery for a perch).
// An entry is a hint only: the resolver checks it against the perch's own info.json, and
// a lost, torn or stale entry just sends it back to the scan of veskery. So entries are
// written without flushing to disk.
class PerchIndex {
  public:
    explicit PerchIndex(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The perch id recorded for the session, if one is recorded and is a plain name.
    [[nodiscard]] std::optional<std::string> lookup(std::string_view session_id) const;
    // Records the session's perch; a failure is reported as false and changes nothing.
    bool remember(std::string_view session_id, std::string_view perch_id) const noexcept;

    // The file that holds the session's entry.
    [[nodiscard]] std::filesystem::path entry(std::string_view session_id) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace vesk
