#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/enum_printers.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"
#include "vesk/components.hpp"
#include "vesk/diagnostics.hpp"
#include "vesk/hook_idle.hpp"

namespace vesk::testing {

using Variables = std::map<std::string, std::string, std::less<>>;

inline constexpr std::string_view kSessionInput = R"({"session_id":"test-session"})";

// A sandbox for turns of the hook in this process: KVR_HOME, CLAUDE_PLUGIN_ROOT
// and HOME at root_, the current version 1.10.10, the real collaborators but
// for the environment, and the notes the turn writes kept in notes_.
class HookSandbox : public ::testing::Test {
  protected:
    HookSandbox() { use_environment(standard_environment()); }

    [[nodiscard]] Variables standard_environment() const;
    void use_environment(Variables variables);

    // One turn on `document` as the hook's input.
    HookOutcome run(std::string_view document);

    void make_perch(std::string_view id = "test-vesk", std::string_view session = "test-session",
                    std::string_view mode = "listen") const;
    void write_changelog(std::string_view text = kSixEntryChangelog) const;
    void write_sentinel(std::string_view contents) const;

    [[nodiscard]] std::filesystem::path veskery() const { return root_.path() / "veskery"; }
    [[nodiscard]] std::filesystem::path sentinel() const {
        return root_.path() / "last-seen-version.json";
    }
    [[nodiscard]] std::filesystem::path spool(std::string_view id = "test-vesk") const {
        return veskery() / id / "spool.db";
    }
    [[nodiscard]] std::optional<std::string> sentinel_text() const;
    [[nodiscard]] std::string notes() const { return notes_.str(); }

    TempDir root_;
    TempDir input_dir_;
    Components components_ = make_default_components();
    std::ostringstream notes_;
    Diagnostics diagnostics_{notes_, "vesk hook-idle: "};
};

}  // namespace vesk::testing
