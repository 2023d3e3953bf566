// Fake tests of a run that interrupts itself: one passes, the next sends the
// runner SIGINT, as a Ctrl-C would, and the last is never started (with one
// thread). The runner is this process, or with --process-per-test the
// process above the test's guardian, which runs the same executable.

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <vctest/check.hpp>
#include <vctest/runner.hpp>

namespace vc_golden {
namespace {

using vctest::TestDescriptor;

// The parent of `pid`, from /proc/<pid>/stat: "pid (name) state ppid ...".
pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// With --process-per-test, the runner: the parent of the guardian that
// started this process.
pid_t runner_of_this_process() { return parent_of(::getppid()); }

bool runner_runs_this_executable() {
    std::error_code ignored;
    return std::filesystem::equivalent(
        "/proc/self/exe", "/proc/" + std::to_string(runner_of_this_process()) + "/exe", ignored);
}

VCTEST_INTEGRATION_TEST(a_passes) {}

VCTEST_INTEGRATION_TEST(b_interrupts_the_run) {
    if (runner_runs_this_executable()) {
        ::kill(runner_of_this_process(), SIGINT);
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
