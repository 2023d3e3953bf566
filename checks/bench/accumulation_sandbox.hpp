#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <vc_common/temporary_directory.hpp>

#include "hook_sandbox.hpp"
#include "timed_run.hpp"

namespace vc_bench {

// A product home as months of use leave it: many perches, a long spool, a long changelog.
// Built once per driver run and used for many timed runs; a mismatch run is prepared by
// writing the old version afresh (a new file, so a new transition) and flushing it.
class AccumulatedHome {
  public:
    struct Layout {
        std::size_t perches = 1;       // directories in veskery; the session's one sorts last
        std::size_t spool_rows = 0;    // rows of other senders already in the spool (0: none)
        std::size_t releases = 6;      // headings in CHANGELOG.md, newest first
        std::string recorded_version;  // in the sentinel when the home is made
    };

    explicit AccumulatedHome(const Layout& layout);

    // `vesk hook-idle` in this home, on top of `base_environment`.
    Invocation hook_idle(const std::filesystem::path& vesk,
                         std::vector<std::string> base_environment) const;
    // The durable floor program doing a mismatch turn's writes in this home.
    Invocation durable_floor(const std::filesystem::path& program,
                             std::vector<std::string> base_environment) const;

    // Writes `version` as a new sentinel file and flushes it and its directory.
    void record(std::string_view version) const;
    [[nodiscard]] std::string sentinel_text() const;
    [[nodiscard]] std::filesystem::path spool() const;
    [[nodiscard]] bool has_spool() const;
    // The newest notice the tool queued (the floor program's rows are not notices);
    // throws when there is none.
    [[nodiscard]] std::string newest_notice() const;

    // Throws std::runtime_error unless the sentinel names `version`.
    void require_sentinel(std::string_view version, std::string_view after) const;

  private:
    vc_common::TemporaryDirectory root_;
};

}  // namespace vc_bench
