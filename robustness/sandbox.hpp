#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changelog_texts.hpp"
#include "child_run.hpp"

namespace vc_robustness {

inline constexpr std::string_view kOldVersion = "1.10.9";
inline constexpr std::string_view kCurrentVersion = "1.10.10";
inline constexpr std::string_view kPerchId = "test-vesk";
inline constexpr std::string_view kSessionId = "test-session";
inline constexpr std::string_view kSessionDocument = R"({"session_id":"test-session"})";
inline constexpr std::string_view kNotePrefix = "vesk hook-idle: ";

// Releases 1.10.10 (newest) down to 1.10.5, one line-feed-ended line each.
inline constexpr std::string_view kSixEntryChangelog = vc_suite::full_changelog_text;

// The sentinel as the tool writes it: {"version":"1.10.9"}, no line end.
[[nodiscard]] std::string sentinel_text(std::string_view version);

// The perch record the host writes, naming `session_id`.
[[nodiscard]] std::string perch_record(std::string_view perch_id, std::string_view session_id);

// Creates or truncates `path` with exactly `contents`.
void write_file(const std::filesystem::path& path, std::string_view contents);

// The whole file, or nothing when it cannot be read as a regular file.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

// A fresh directory standing for the user's home, the product home and the plugin root
// at once, removed with its contents when the object goes.
class Sandbox {
  public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    ~Sandbox();

    [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
    [[nodiscard]] std::filesystem::path sentinel() const {
        return root_ / "last-seen-version.json";
    }
    [[nodiscard]] std::filesystem::path changelog() const { return root_ / "CHANGELOG.md"; }
    [[nodiscard]] std::filesystem::path veskery() const { return root_ / "veskery"; }
    [[nodiscard]] std::filesystem::path lock_file() const { return root_ / ".vesk.lock"; }
    [[nodiscard]] std::filesystem::path perch_dir(std::string_view perch_id) const {
        return veskery() / perch_id;
    }
    [[nodiscard]] std::filesystem::path spool(std::string_view perch_id = kPerchId) const {
        return perch_dir(perch_id) / "spool.db";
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
    std::filesystem::path root_;
};

// argv for this build's vesk executable.
[[nodiscard]] std::vector<std::string> vesk_argv(std::vector<std::string> arguments);

// Runs vesk to completion.
[[nodiscard]] ChildOutcome run_vesk(const std::vector<std::string>& arguments,
                                    const Environment& environment, std::string_view input,
                                    ClosedStreams closed = {});

}  // namespace vc_robustness
