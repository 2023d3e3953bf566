#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vc_common/changelog_texts.hpp>
#include <vc_common/temporary_directory.hpp>
#include <vc_process/communicate.hpp>
#include <vc_testkit/file_io.hpp>
#include <vc_testkit/sandbox_layout.hpp>

#include "child_run.hpp"

namespace vc_robustness {

inline constexpr std::string_view kOldVersion = vc_common::kPreviousChangelogVersion;
inline constexpr std::string_view kCurrentVersion = vc_common::kNewestChangelogVersion;
inline constexpr std::string_view kPerchId = "test-vesk";
inline constexpr std::string_view kSessionId = "test-session";
inline constexpr std::string_view kSessionDocument = R"({"session_id":"test-session"})";
inline constexpr std::string_view kNotePrefix = "vesk hook-idle: ";

// Releases 1.10.10 (newest) down to 1.10.5, one line-feed-ended line each.
inline constexpr std::string_view kSixEntryChangelog = vc_common::kFullChangelogText;

using vc_testkit::read_file;
using vc_testkit::sentinel_text;
using vc_testkit::write_file;

// A fresh directory standing for the user's home, the product home and the plugin root
// at once, removed with its contents when the object goes.
class Sandbox {
  public:
    Sandbox() : root_("vesk-robustness") {}

    [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_.path(); }
    [[nodiscard]] std::filesystem::path sentinel() const {
        return vc_testkit::sentinel_path(root());
    }
    [[nodiscard]] std::filesystem::path changelog() const {
        return vc_testkit::changelog_path(root());
    }
    [[nodiscard]] std::filesystem::path veskery() const { return vc_testkit::veskery_path(root()); }
    [[nodiscard]] std::filesystem::path lock_file() const { return root() / ".vesk.lock"; }
    [[nodiscard]] std::filesystem::path perch_dir(std::string_view perch_id) const {
        return vc_testkit::perch_path(root(), perch_id);
    }
    [[nodiscard]] std::filesystem::path spool(std::string_view perch_id = kPerchId) const {
        return vc_testkit::spool_path(root(), perch_id);
    }

    // The perch directory with an empty `ready` and an info.json naming the session.
    void make_perch(std::string_view perch_id = kPerchId,
                    std::string_view session_id = kSessionId) const;

    // The usual mismatch: perch "test-vesk", the six-entry changelog, sentinel 1.10.9.
    void lay_out_mismatch() const;

    // What the host gives a hook run: every place variable names the sandbox, the
    // current version is 1.10.10. Sanitizer options of this process pass through.
    [[nodiscard]] Environment environment() const;

  private:
    vc_common::TemporaryDirectory root_;
};

// argv for this build's vesk executable.
[[nodiscard]] std::vector<std::string> vesk_argv(std::vector<std::string> arguments);

// Runs vesk to completion.
[[nodiscard]] vc_process::Communication run_vesk(const std::vector<std::string>& arguments,
                                                 const Environment& environment,
                                                 std::string_view input, ClosedStreams closed = {});

}  // namespace vc_robustness
