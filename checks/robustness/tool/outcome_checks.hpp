#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vc_robustness {

// The text between <tag> and </tag> in a notice, if both are there.
[[nodiscard]] std::optional<std::string> notice_field(std::string_view body, std::string_view tag);

// A notice carries only what the tool vouches for: versions that are semver, dates
// that are YYYY-MM-DD or "unknown", a positive step count, and no markup besides its
// own tags, whatever the sentinel and the changelog held.
[[nodiscard]] ::testing::AssertionResult is_clean_notice(std::string_view body);

// Every line of standard error is one of the hook's prefixed notes.
[[nodiscard]] ::testing::AssertionResult are_hook_notes(std::string_view errors);

// Standard output holds nothing but white space.
[[nodiscard]] bool is_blank(std::string_view text);

}  // namespace vc_robustness
