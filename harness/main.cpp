#include <string_view>

#include <vctest/runner.hpp>

#include "registry.hpp"

namespace {

constexpr std::string_view kSuiteSettings = R"(
Settings of this suite:
    VESK_BIN        - The vesk executable to judge; by default the one beside
                      this executable (in the build tree, the one the same
                      build produced)
    VCTEST_KEEP_SANDBOX
                    - Set and not "0": a failed test keeps its sandbox and
                      writes into it a script per vesk run that reruns it
                      (sh <sandbox>/rerun-vesk-<n>.sh); the failure output
                      names both
    VCTEST_TOOL_TIMEOUT
                    - Seconds one vesk run may take (default 60); past it the
                      tool's process group is killed and the test fails
    TEST_TMPDIR     - Set and not empty: the directory that holds the
                      sandboxes, instead of the system's temporary directory
    Working directory
                    - The reference notice is read from
                      tests/fixtures/version_changelog_block_reference.txt
                      under the working directory (run from the project
                      root), else from share/version_changelog/ of an
                      installation
)";

}  // namespace

int main(int argc, char** argv) {
    return vctest::run_main(argc, argv, vc_suite::registry(), kSuiteSettings);
}
