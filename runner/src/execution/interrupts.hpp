#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/types.h>

#include <vc_process/file_descriptor.hpp>

namespace vctest {

// The first of SIGINT, SIGTERM and SIGHUP that reached this process since
// its handlers were installed.
std::optional<int> interrupt_signal() noexcept;
// True once a signal came or something asked the run to stop (a report that
// can no longer be written): no new test starts.
bool stop_requested() noexcept;
void request_stop() noexcept;

// "SIGINT" for SIGINT, the number for a signal without a name.
std::string signal_name(int signal);

// "interrupted by SIGINT": the message of a test the interrupt cut short.
std::string interrupted_message(int signal);

// After an interrupt, once the run's cleanup is done: gives `signal` its
// default action back and raises it, so the parent sees this process die by
// the signal that interrupted it (a shell then reads 128 + the signal).
[[noreturn]] void end_by_signal(int signal) noexcept;

// SIGPIPE ignored for one scope: a write to a pipe whose reader has gone
// then fails with EPIPE instead of ending the process.
class BrokenPipeIgnored {
  public:
    BrokenPipeIgnored();
    BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
    BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;
    ~BrokenPipeIgnored();

  private:
    struct sigaction previous_ {};
};

// Test processes (--process-per-test) in groups of their own: ended with
// SIGKILL by a second interrupt, which ends this process at once.
int mark_test_group(pid_t leader) noexcept;
void unmark_test_group(int slot) noexcept;

// Installs the handlers of SIGINT, SIGTERM and SIGHUP for one scope; one
// that is ignored when the scope begins stays ignored. The handler only does what is safe in a
// signal handler: the first signal is noted, every marked child group (InterruptibleChildGroup) is
// killed and a byte is written to a pipe; a second signal also kills the marked test groups and
// ends the process at once by that signal.
class InterruptHandlers {
  public:
    InterruptHandlers();
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;
    ~InterruptHandlers();

    // Readable once a signal came.
    [[nodiscard]] int wake_descriptor() const noexcept { return wake_read_.get(); }

  private:
    vc_process::FileDescriptor wake_read_;
    vc_process::FileDescriptor wake_write_;
    struct sigaction previous_[3]{};
    bool installed_[3]{};
};

// The runner's watch for one run: the handlers above, SIGPIPE ignored (a
// closed reader makes writes fail instead of ending the process), and a
// thread that calls `on_interrupt` once, when the first signal arrives.
class InterruptWatch {
  public:
    explicit InterruptWatch(std::function<void()> on_interrupt);
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    ~InterruptWatch();

  private:
    void watch();

    InterruptHandlers handlers_;
    BrokenPipeIgnored broken_pipe_ignored_;
    vc_process::FileDescriptor stop_read_;
    vc_process::FileDescriptor stop_write_;
    std::function<void()> on_interrupt_;
    std::thread watcher_;
};

}  // namespace vctest
