#include <string_view>

#include <malloc.h>

#include <vctest/runner.hpp>

#include "registry.hpp"

namespace {

constexpr int kMappedAllocationBytes = 1 << 20;

constexpr std::string_view kSuiteSettings = R"(
Settings of this suite:
    VESK_BIN        - The vesk executable to judge; by default the one beside
                      this executable (in the build tree, the one the same
                      build produced; installed, the installed one). With
                      neither, every test stops naming both
    VCTEST_KEEP_SANDBOX
                    - Set and not "0": a failed test keeps its sandbox and,
                      beside it, the state each vesk run met with a script
                      that repeats the run on a copy of it
                      (sh <dir>/rerun-vesk-<n>.sh); the failure output names
                      both. Kept directories are never removed
    VCTEST_TOOL_TIMEOUT
                    - Seconds one vesk run may take (default 60, Claude
                      Code's own default time limit for a hook command, so a
                      run the host would kill fails the test); past it the
                      tool's process group is killed and the test fails
    TEST_TMPDIR     - Set and not empty: the directory that holds the
                      sandboxes, instead of the system's temporary directory
    Working directory
                    - The reference notice is read from
                      tests/fixtures/version_changelog_block_reference.txt
                      under the working directory (run from the project
                      root), else from share/version_changelog/ of an
                      installation; a missing or different one is noted in
                      one line naming the command that rewrites it
)";

}  // namespace

int main(int argc, char** argv) {
    // A loud tool's output is captured in buffers of megabytes, each on the
    // thread that runs its test. With glibc's sliding threshold such buffers
    // come from that thread's arena, and every worker's arena keeps what it
    // freed: a fixed threshold maps them and hands them back when freed.
    mallopt(M_MMAP_THRESHOLD, kMappedAllocationBytes);
    return vctest::run_main(argc, argv, vc_suite::registry(), kSuiteSettings);
}
