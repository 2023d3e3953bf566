// Fake tests of a run that interrupts itself: one passes, the next sends the
// runner SIGINT, as a Ctrl-C would, and the last is never started (with one
// thread). The runner is this process, or with --process-per-test the parent
// that runs the same executable.

#include <array>
#include <csignal>
#include <filesystem>

#include <unistd.h>

#include <vctest/check.hpp>
#include <vctest/runner.hpp>

namespace vc_golden {
namespace {

using vctest::TestDescriptor;

bool parent_runs_this_executable() {
    std::error_code ignored;
    return std::filesystem::equivalent("/proc/self/exe",
                                       "/proc/" + std::to_string(::getppid()) + "/exe", ignored);
}

VCTEST_INTEGRATION_TEST(a_passes) {}

VCTEST_INTEGRATION_TEST(b_interrupts_the_run) {
    if (parent_runs_this_executable()) {
        ::kill(::getppid(), SIGINT);
        // Until the runner's SIGTERM ends the wait.
        ::sleep(10);
    } else {
        // To this thread: the handler has run when raise returns.
        std::raise(SIGINT);
    }
    vctest::fail("went on after the interrupt");
}

VCTEST_INTEGRATION_TEST(c_never_starts) {}

const std::array<const TestDescriptor*, 3> registry{
    &a_passes_descriptor,
    &b_interrupts_the_run_descriptor,
    &c_never_starts_descriptor,
};

}  // namespace
}  // namespace vc_golden

int main(int argc, char** argv) { return vctest::run_main(argc, argv, vc_golden::registry); }
