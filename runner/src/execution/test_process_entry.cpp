#include "execution/test_process_entry.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <vc_process/file_descriptor.hpp>
#include <vctest/exit_codes.hpp>

#include "execution/child_protocol.hpp"
#include "execution/high_descriptors.hpp"
#include "execution/interrupts.hpp"
#include "execution/live_sandboxes.hpp"
#include "execution/test_execution.hpp"
#include "kernel/number_parsing.hpp"

namespace vctest {
namespace {

std::optional<std::string> take_variable(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    unsetenv(key.c_str());
    return text;
}

const TestDescriptor* find_test(Registry registry, std::string_view name) {
    for (const TestDescriptor* test : registry) {
        if (test->name == name) {
            return test;
        }
    }
    return nullptr;
}

int refuse(const std::string& message) {
    std::cerr << "error: " << message << '\n';
    return kExitFailure;
}

// Once the runner's SIGTERM came, the test has until shortly before the
// runner's SIGKILL (ExecutionSettings::interrupt_grace, 3 s) to end on its
// own; past that, a body that hangs is left behind: the sandboxes it holds
// are removed and the process ends by the signal.
constexpr int kGraceBeforeTheRunnersKillMs = 2000;

class InterruptedTestDeadline {
  public:
    explicit InterruptedTestDeadline(int interrupt_descriptor) {
        vc_process::Pipe ended = pipe_above_standard_streams();
        ended_read_ = std::move(ended.read_end);
        ended_write_ = std::move(ended.write_end);
        watcher_ = std::thread([this, interrupt_descriptor] { watch(interrupt_descriptor); });
    }
    InterruptedTestDeadline(const InterruptedTestDeadline&) = delete;
    InterruptedTestDeadline& operator=(const InterruptedTestDeadline&) = delete;
    // The test ended. A byte, not the pipe's end: a process the test forked
    // may hold the write end open.
    ~InterruptedTestDeadline() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(ended_write_.get(), &byte, 1);
        watcher_.join();
    }

  private:
    void watch(int interrupt_descriptor) {
        std::array<pollfd, 2> watched{{
            {ended_read_.get(), POLLIN, 0},
            {interrupt_descriptor, POLLIN, 0},
        }};
        while (::poll(watched.data(), watched.size(), -1) < 0 && errno == EINTR) {}
        if (watched[0].revents != 0 || watched[1].revents == 0) {
            return;
        }
        int ready = 0;
        do {
            ready = ::poll(watched.data(), 1, kGraceBeforeTheRunnersKillMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            remove_live_sandboxes();
            end_by_signal(interrupt_signal().value_or(SIGTERM));
        }
    }

    vc_process::FileDescriptor ended_read_;
    vc_process::FileDescriptor ended_write_;
    std::thread watcher_;
};

}  // namespace

std::optional<int> run_requested_child_test(Registry registry) {
    const std::optional<std::string> name = take_variable(kChildTestNameVariable);
    const std::optional<std::string> thread_text = take_variable(kChildThreadNumberVariable);
    if (!name) {
        return std::nullopt;
    }

    // The result pipe is for this process alone, not for what the test starts.
    if (fcntl(kChildResultFd, F_SETFD, FD_CLOEXEC) != 0) {
        return refuse(std::string(kChildTestNameVariable) + " is set, but descriptor " +
                      std::to_string(kChildResultFd) +
                      " is not open: the variable is for the runner's own " + "test processes");
    }
    const ParsedUnsigned thread_number = parse_unsigned(thread_text.value_or(""));
    if (!thread_number.value || *thread_number.value > std::numeric_limits<unsigned>::max()) {
        return refuse(std::string(kChildThreadNumberVariable) + " is `" + thread_text.value_or("") +
                      "`, should be a thread number");
    }
    const TestDescriptor* test = find_test(registry, *name);
    if (test == nullptr) {
        return refuse("no test named `" + *name + "` in this executable");
    }

    // A test process never outlives the guardian the runner started it
    // through (which ends it with the runner); one whose guardian is already
    // gone ends here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) {
        return kExitFailure;
    }
    // SIGTERM from the runner (it was interrupted) ends the tool runs the
    // test waits for, so the test goes through its teardown.
    const InterruptHandlers interrupts;
    std::optional<InterruptedTestDeadline> deadline;
    try {
        deadline.emplace(interrupts.wake_descriptor());
    } catch (const std::system_error& error) {
        return refuse(std::string("cannot watch for interrupts: ") + error.what());
    }

    // Unbuffered, so what the test writes to standard output and standard
    // error reaches the shared pipe in the order it was written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const TestResult result =
        execute_test(*test, false, static_cast<unsigned>(*thread_number.value));
    deadline.reset();
    try {
        vc_process::FileDescriptor result_pipe(kChildResultFd);
        result_pipe.write_all(encode_child_report(ChildReport{
            result.outcome,
            result.outcome == TestOutcome::failed ? result.stop_message : result.message,
            result.exec_time.value_or(std::chrono::nanoseconds(0))}));
    } catch (const std::system_error& error) {
        return refuse("cannot report the result of " + *name +
                      ": cannot write to a pipe: " + error.code().message());
    }
    return 0;
}

}  // namespace vctest
