// Tests that misbehave the way real tests and tools do: they hang, end the
// process, crash, leave a child behind that keeps their output open, write
// bytes no report format may carry raw, or write a lot. The runner must still
// report every test honestly and end the run.
//
// VC_HOSTILE_OPEN_FILES, when set, is the descriptor limit the process starts
// with (and passes on to its test processes).

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <source_location>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <vctest/check.hpp>
#include <vctest/live_sandbox.hpp>
#include <vctest/runner.hpp>

namespace vc_robustness {
namespace {

using vctest::TestDescriptor;

VCTEST_INTEGRATION_TEST(aborts) {
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

VCTEST_INTEGRATION_TEST(exits_zero) { std::exit(0); }

VCTEST_INTEGRATION_TEST(fails_with_invalid_utf8) {
    vctest::check(false, "a stray byte \xFF, a cut sequence \xC3 and an overlong \xC0\xAF");
}

// Expected to fail with another message, so the runner reports the message
// it got, stray bytes and all.
void fails_with_other_invalid_utf8_message() { vctest::check(false, "unexpected \xFF byte"); }

constinit const TestDescriptor expects_other_failure_descriptor{
    .name = "expects_other_failure",
    .source = vctest::name_position(std::source_location::current(), "expects_other_failure", 0),
    .expected_failure = {vctest::ExpectedFailure::Mode::with_message, "the expected text"},
    .body = &fails_with_other_invalid_utf8_message,
};

VCTEST_INTEGRATION_TEST(forks_lingering_child) {
    std::cout << std::flush;
    if (::fork() == 0) {
        ::sleep(3600);
        std::_Exit(0);
    }
}

VCTEST_INTEGRATION_TEST(hangs) {
    for (;;) {
        ::pause();
    }
}

// As a suite's sandbox does, it joins the runner's registry of live
// sandboxes; the body never ends, so only the runner can remove it.
VCTEST_INTEGRATION_TEST(hangs_in_a_sandbox) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vc-sandbox-XXXXXX").string();
    vctest::check(::mkdtemp(pattern.data()) != nullptr, "cannot create the sandbox");
    const vctest::LiveSandbox live(pattern);
    for (;;) {
        ::pause();
    }
}

VCTEST_INTEGRATION_TEST(passes) {}

VCTEST_INTEGRATION_TEST(quick_exits_zero) { std::quick_exit(0); }

VCTEST_INTEGRATION_TEST(segfaults) {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

VCTEST_INTEGRATION_TEST(writes_lots_then_fails) {
    const std::string line(1023, 'o');
    for (int i = 0; i < 8 * 1024; ++i) {
        std::cout << line << '\n';
    }
    vctest::check(false, "failed after 8 MiB of output");
}

// U+FFFE and U+FFFF are valid UTF-8 but no XML character, nor are most
// control characters; then bytes that are no UTF-8 at all.
VCTEST_INTEGRATION_TEST(writes_noncharacters) {
    std::cout << "nonchars \xEF\xBF\xBE \xEF\xBF\xBF controls \x01\x08\x0B\x1B del \x7F"
              << " invalid \xFF\xC3 end ]]> <?x\n";
}

const std::array<const TestDescriptor*, 12> registry{
    &aborts_descriptor,
    &exits_zero_descriptor,
    &expects_other_failure_descriptor,
    &fails_with_invalid_utf8_descriptor,
    &forks_lingering_child_descriptor,
    &hangs_descriptor,
    &hangs_in_a_sandbox_descriptor,
    &passes_descriptor,
    &quick_exits_zero_descriptor,
    &segfaults_descriptor,
    &writes_lots_then_fails_descriptor,
    &writes_noncharacters_descriptor,
};

}  // namespace
}  // namespace vc_robustness

int main(int argc, char** argv) {
    if (const char* limit = std::getenv("VC_HOSTILE_OPEN_FILES")) {
        const rlimit files{std::stoul(limit), std::stoul(limit)};
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
            std::perror("cannot lower the descriptor limit");
            return 2;
        }
    }
    return vctest::run_main(argc, argv, vc_robustness::registry);
}
