#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <vc_common/changelog_texts.hpp>
#include <vc_common/temporary_directory.hpp>

#include "timed_run.hpp"

namespace vc_bench {

// A product home as the suite lays it out for one hook run: a perch of the
// session, the six-entry changelog, the sentinel naming `recorded_version` and
// the hook input naming the session. The tool takes 1.10.10 as its version, so
// a recorded 1.10.10 leaves nothing to do and 1.10.9 queues a notice.
class HookSandbox {
  public:
    static constexpr std::string_view kCurrentVersion = vc_common::kNewestChangelogVersion;

    explicit HookSandbox(std::string_view recorded_version);

    // `vesk hook-idle` in this sandbox, with the environment the suite gives
    // it on top of `base_environment`.
    Invocation hook_idle(const std::filesystem::path& vesk,
                         std::vector<std::string> base_environment) const;
    // The durable floor program making a first turn's writes in this sandbox.
    Invocation durable_floor(const std::filesystem::path& program,
                             std::vector<std::string> base_environment) const;

    // Throws std::runtime_error unless the run left the sentinel byte for byte
    // as written and queued nothing.
    void require_untouched() const;
    // Throws std::runtime_error unless the run queued a notice in the perch's
    // spool and then recorded the current version.
    void require_emitted() const;

  private:
    std::filesystem::path sentinel() const;
    std::filesystem::path spool() const;

    vc_common::TemporaryDirectory root_{"vesk-bench"};
    std::string written_sentinel_;
};

}  // namespace vc_bench
