#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// A Semantic Versioning 2.0.0 version, parsed strictly: MAJOR.MINOR.PATCH without
// leading zeros or a "v", optional pre-release and build identifiers.
class SemVer {
  public:
    [[nodiscard]] static std::optional<SemVer> parse(std::string_view text);

    // The text it was parsed from, unchanged.
    [[nodiscard]] const std::string& text() const noexcept { return text_; }

    // Precedence (semver.org, section 11). Build metadata is ignored, so two different
    // versions can be equivalent; hence a weak ordering.
    friend std::weak_ordering compare_precedence(const SemVer& left, const SemVer& right);

  private:
    SemVer() = default;

    std::string text_;
    // Numeric parts kept as digit strings: without leading zeros, the longer one is the
    // larger, so numbers of any size compare correctly.
    std::array<std::string, 3> core_;
    std::vector<std::string> prerelease_;
};

std::weak_ordering compare_precedence(const SemVer& left, const SemVer& right);
[[nodiscard]] bool same_precedence(const SemVer& left, const SemVer& right);

}  // namespace vesk
