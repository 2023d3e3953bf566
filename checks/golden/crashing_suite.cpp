// Fake tests that end their process: a segmentation fault, an abort, an
// early exit. Only --process-per-test survives them, so they live apart from
// the synthetic suite. The golden files pin the lines of the tests below.

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include <vctest/check.hpp>
#include <vctest/runner.hpp>

namespace vc_golden {
namespace {

using vctest::TestDescriptor;
// clang-format off
VCTEST_INTEGRATION_TEST(aborts) {
    std::cout << "aborting\n";
    std::abort();
}

VCTEST_INTEGRATION_TEST(exits_early) { _exit(3); }

VCTEST_INTEGRATION_TEST(fails_check) { vctest::check(false, "an ordinary failure"); }

VCTEST_INTEGRATION_TEST(passes) {}

// Written below the streams: only capture at the descriptor level catches it.
VCTEST_INTEGRATION_TEST(passes_with_output) {
    std::printf("written with printf\n");
    std::cout << "written with cout\n";
}

VCTEST_INTEGRATION_TEST(segfaults_after_output) {
    std::cout << "about to crash\n";
    std::cerr << "still about to crash\n";
    // The default action, whatever handler a sanitizer installed.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

const std::array<const TestDescriptor*, 6> registry{
    &aborts_descriptor,
    &exits_early_descriptor,
    &fails_check_descriptor,
    &passes_descriptor,
    &passes_with_output_descriptor,
    &segfaults_after_output_descriptor,
};
// clang-format on

}  // namespace
}  // namespace vc_golden

int main(int argc, char** argv) { return vctest::run_main(argc, argv, vc_golden::registry); }
