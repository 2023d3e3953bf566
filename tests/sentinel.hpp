#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

#include "text.hpp"

namespace vc_suite {

// The last-seen-version sentinel directly in the home directory.
std::filesystem::path sentinel_path(const std::filesystem::path& home);

// The sentinel's whole text; nothing when it is absent, unreadable or not UTF-8.
std::optional<Text> read_sentinel(const std::filesystem::path& home);

// Writes exactly `text`, nothing added.
void write_sentinel_raw(const std::filesystem::path& home, std::string_view text,
                        std::source_location where = std::source_location::current());

// Writes the well-formed compact sentinel {"version":"<version>"}, the
// version inserted unchanged.
void write_sentinel_version(const std::filesystem::path& home, std::string_view version,
                            std::source_location where = std::source_location::current());

}  // namespace vc_suite
