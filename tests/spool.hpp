#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "text.hpp"

namespace vc_suite {

std::filesystem::path spool_path(const std::filesystem::path& home, std::string_view vesk_id);

// The body of the newest version-change row of the perch's spool. Every
// failure (no spool, no table, no row, a body that is not UTF-8 text) is
// reported as absent; the caller fails with its own message.
std::optional<Text> latest_version_change_body(const std::filesystem::path& home,
                                               std::string_view vesk_id);

// The number of version-change rows in the perch's spool, or 0 on any failure.
std::int64_t count_version_change_rows(const std::filesystem::path& home, std::string_view vesk_id);

}  // namespace vc_suite
