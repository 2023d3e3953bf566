#pragma once

#include <filesystem>
#include <string_view>

#include <vc_common/changelog_texts.hpp>
#include <vc_testkit/file_io.hpp>
#include <vc_testkit/sandbox_layout.hpp>

namespace vesk::testing {

// The changelogs the integration suite writes, byte for byte.
inline constexpr std::string_view kSixEntryChangelog = vc_common::kFullChangelogText;
inline constexpr std::string_view kSingleEntryChangelog = vc_common::kSingleEntryChangelogText;

using vc_testkit::read_file;

// Writes the bytes, creating missing parent directories first; throws on failure.
inline void write_file(const std::filesystem::path& path, std::string_view contents) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    vc_testkit::write_file(path, contents);
}

// The perch record the suite writes, with the given identity.
inline void write_perch(const std::filesystem::path& veskery, std::string_view id,
                        std::string_view session_id, std::string_view mode) {
    vc_testkit::write_perch(veskery / id, {id, session_id, 812, mode});
}

}  // namespace vesk::testing
