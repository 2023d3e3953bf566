/*
 * Defines small tests with known outcomes for the runner's own unit tests to execute. Each
 * constant pairs a name with a body that passes, throws, prints, sleeps or ends its process, and
 * child_registry() gathers pointers to the constants. A constant left out of that array cannot be
 * found through the registry. The rendezvous tests also share state: files in one directory,
 * through which they count each other.
 */
#include "child_registry.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <vctest/check.hpp>

#include "execution/child_protocol.hpp"
#include "fake_tests.hpp"

// POSIX leaves the declaration of environ to the program. It stands outside the namespaces because
// inside one it would name a different variable.
extern char** environ;

namespace vctest::testing {
namespace {

using namespace std::chrono_literals;

// Each caller leaves a file in the shared directory and polls until there are Count entries. Files
// are visible to threads and to separate processes alike, which a counter in memory would not be.
// A leftover file would count as an arrival.
template <std::size_t Count>
void rendezvous() {
    // The variable's name is a string_view, which does not promise a terminating null, so it is
    // copied to a string for getenv.
    const char* directory = std::getenv(std::string(kRendezvousDirVariable).c_str());
    check(directory != nullptr, "UNIT_RENDEZVOUS_DIR is not set");
    const std::filesystem::path here = std::filesystem::path(directory) / std::to_string(getpid());
    // Threads of one process share the pid, and thread ids may repeat across processes, so the
    // name needs both. Opening the temporary stream creates the file.
    std::ofstream(here.string() + "-" +
                  std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    const auto until = std::chrono::steady_clock::now() + 10s;
    std::size_t arrived = 0;
    while (std::chrono::steady_clock::now() < until) {
        // A directory_iterator can be walked only once, so each round starts a new one.
        arrived = static_cast<std::size_t>(std::distance(
            std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
        if (arrived >= Count) {
            return;
        }
        std::this_thread::sleep_for(1ms);
    }
    fail("only " + std::to_string(arrived) + " of " + std::to_string(Count) +
         " tests ran at the same time");
}

// Bypasses the stdio and iostream buffers. A short write fails the check just as an error does.
void write_fd(int fd, std::string_view text) {
    check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
          "cannot write");
}

// Changes its own copy of the descriptor, so the constants below can be const from their
// initialisation.
TestDescriptor expecting(TestDescriptor test, ExpectedFailure expected) {
    test.expected_failure = expected;
    return test;
}

}  // namespace

const TestDescriptor child_passes = fake_test("child_passes");
const TestDescriptor child_fails_check =
    fake_test("child_fails_check", [] { check(false, "the check's message"); });
const TestDescriptor child_throws_runtime_error =
    fake_test("child_throws_runtime_error", [] { throw std::runtime_error("boom"); });
// An int is not a std::exception, so a handler for that type alone would miss it.
const TestDescriptor child_throws_int = fake_test("child_throws_int", [] { throw 7; });
const TestDescriptor child_expected_failure_fails =
    expecting(fake_test("child_expected_failure_fails", [] { fail("on purpose"); }),
              {ExpectedFailure::Mode::any, {}});
// Fails as expected but with the wrong text: "boom" does not contain "bang".
const TestDescriptor child_expected_message_missing =
    expecting(fake_test("child_expected_message_missing", [] { fail("boom"); }),
              {ExpectedFailure::Mode::with_message, "bang"});
const TestDescriptor child_writes_output = fake_test("child_writes_output", [] {
    std::cout << "to cout, ";
    std::cerr << "to cerr, ";
    std::clog << "to clog\n";
});
const TestDescriptor child_sleeps =
    fake_test("child_sleeps", [] { std::this_thread::sleep_for(150ms); });

// The count of 4 matches the number of these tests. With fewer than four running at once, the
// first ones wait out the limit and fail.
const TestDescriptor child_rendezvous_a = fake_test("child_rendezvous_a", &rendezvous<4>);
const TestDescriptor child_rendezvous_b = fake_test("child_rendezvous_b", &rendezvous<4>);
const TestDescriptor child_rendezvous_c = fake_test("child_rendezvous_c", &rendezvous<4>);
const TestDescriptor child_rendezvous_d = fake_test("child_rendezvous_d", &rendezvous<4>);

const TestDescriptor child_segfaults = fake_test("child_segfaults", [] {
    std::cout << "before the crash\n";
    // The default action, whatever handler a sanitizer installed.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
});
const TestDescriptor child_aborts = fake_test("child_aborts", [] { std::abort(); });
// _exit skips exit handlers and stream flushing, unlike std::exit in the next test, whose status 0
// alone would look like success.
const TestDescriptor child_exits_with_status_3 =
    fake_test("child_exits_with_status_3", [] { _exit(3); });
const TestDescriptor child_exits_before_reporting =
    fake_test("child_exits_before_reporting", [] { std::exit(0); });

// Every layer a test may write through reaches the one output pipe, in order.
const TestDescriptor child_writes_through_every_layer =
    fake_test("child_writes_through_every_layer", [] {
        // Nothing flushes between the layers, so a layer holding back its text would show up as a
        // line out of order, such as 2 after 4.
        std::cout << "1 cout\n";
        std::fputs("2 stdio\n", stdout);
        std::cerr << "3 cerr\n";
        write_fd(STDOUT_FILENO, "4 fd 1\n");
        std::fputs("5 stdio stderr\n", stderr);
        write_fd(STDERR_FILENO, "6 fd 2\n");
        std::cout << "7 cout";
    });

const TestDescriptor child_checks_protocol_is_hidden =
    fake_test("child_checks_protocol_is_hidden", [] {
        check(std::getenv(std::string(kChildTestNameVariable).c_str()) == nullptr,
              "the test name variable is visible");
        check(std::getenv(std::string(kChildThreadNumberVariable).c_str()) == nullptr,
              "the thread number variable is visible");
        // fcntl gives -1 for a closed descriptor, and -1 has the FD_CLOEXEC bit set, so the sign
        // must be checked too.
        const int flags = fcntl(kChildResultFd, F_GETFD);
        check(flags >= 0 && (flags & FD_CLOEXEC) != 0,
              "the result descriptor would reach the test's own children");
    });

// A process the test started keeps the output pipe open after the test's
// process ended; the run must not wait for it.
const TestDescriptor child_leaves_a_process_holding_its_output =
    fake_test("child_leaves_a_process_holding_its_output", [] {
        std::array<std::string, 2> arguments{"sleep", "5"};
        // The argument list must end in a null pointer.
        std::array<char*, 3> argv{arguments[0].data(), arguments[1].data(), nullptr};
        pid_t pid = 0;
        check(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv.data(), environ) == 0,
              "cannot start sleep");
        std::cout << "left sleep running\n";
    });

Registry child_registry() {
    // Static storage keeps the array alive after the function returns.
    static const std::array registry{
        &child_passes,
        &child_fails_check,
        &child_throws_runtime_error,
        &child_throws_int,
        &child_expected_failure_fails,
        &child_expected_message_missing,
        &child_writes_output,
        &child_sleeps,
        &child_rendezvous_a,
        &child_rendezvous_b,
        &child_rendezvous_c,
        &child_rendezvous_d,
        &child_segfaults,
        &child_aborts,
        &child_exits_with_status_3,
        &child_exits_before_reporting,
        &child_writes_through_every_layer,
        &child_checks_protocol_is_hidden,
        &child_leaves_a_process_holding_its_output,
    };
    return registry;
}

}  // namespace vctest::testing
