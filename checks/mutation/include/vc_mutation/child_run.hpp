#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vc_process/communicate.hpp>

namespace vc_mutation {

// The environment every child of the driver gets: PATH kept, HOME and TMPDIR set to the
// given directories, nothing else inherited (no KVR_*, VESK_*, CLAUDE_* or VCTEST_*), so
// a mutant that ignores KVR_HOME still writes only inside the work directory.
[[nodiscard]] std::vector<std::string> scrubbed_environment(const std::filesystem::path& home,
                                                            const std::filesystem::path& temporary);

// The first executable file named `program` in the directories of PATH, or nothing.
[[nodiscard]] std::optional<std::filesystem::path> find_on_path(std::string_view program);

struct ChildRequest {
    std::filesystem::path executable;
    std::vector<std::string> arguments{};
    std::filesystem::path working_directory;
    std::chrono::milliseconds time_limit;
    // Captured for the caller when true; else both streams go to the driver's stderr.
    bool capture = true;
};

struct ChildRun {
    vc_process::Communication communication;
    std::chrono::steady_clock::duration elapsed;

    // Exited with status 0 within the time limit.
    [[nodiscard]] bool succeeded() const noexcept;
    // How a failed run ended: "exit status 2", "killed by signal 11", "timed out after 60 s".
    [[nodiscard]] std::string failure() const;
};

// Starts programs without a shell, each leading its own process group that dies with
// the driver, with standard input from /dev/null and the environment given. The
// process becomes the reaper of its descendants' orphans (adopt_orphans), and after each
// run ends whatever the run left behind. No file a child writes grows past 4 GiB.
class ChildRunner {
  public:
    // Throws std::system_error when the process cannot adopt orphans or limit file sizes.
    explicit ChildRunner(std::vector<std::string> environment);

    // Runs the request to its end or its time limit, when the child's group is killed.
    // Throws Interrupted when SIGINT or SIGTERM arrived meanwhile (the child is killed
    // then), std::system_error when the child cannot be started.
    [[nodiscard]] ChildRun run(const ChildRequest& request) const;

  private:
    std::vector<std::string> environment_;
};

}  // namespace vc_mutation
