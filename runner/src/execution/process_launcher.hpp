#pragma once

#include <chrono>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include <vc_process/child_process.hpp>
#include <vc_process/file_descriptor.hpp>

#include "execution/test_launcher.hpp"

namespace vctest {

// Runs each test in a child process of this executable (/proc/self/exe),
// started through the guardian beside it (vc_process/guardian.hpp), which
// runs exactly that test and reports back
// over a pipe (child_protocol.hpp). With `capture`, the child's descriptors
// 1 and 2 go to one more pipe, whose bytes become the test's output;
// without it the child shares this process's standard streams. All pipes
// and the children's pidfds are watched with poll() from the calling
// thread, so a run costs no thread per test and no child can block on a
// full pipe.
class ProcessLauncher final : public TestLauncher {
  public:
    // `program` is the name the children get as argv[0]. A child still
    // running after `time_limit` is killed with its group and its test fails.
    ProcessLauncher(std::string program, bool capture,
                    std::optional<std::chrono::seconds> time_limit = std::nullopt);

    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override;
    void take_finished(std::vector<Finished>& finished) override;
    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override;
    void wake() override;
    void interrupt() override;
    bool kill_running() override;

  private:
    // A test process leads a group of its own, marked for a second
    // interrupt (execution/interrupts.hpp) while it runs.
    class MarkedGroup {
      public:
        explicit MarkedGroup(pid_t leader) noexcept;
        MarkedGroup(MarkedGroup&& other) noexcept;
        MarkedGroup& operator=(MarkedGroup&&) = delete;
        MarkedGroup(const MarkedGroup&) = delete;
        MarkedGroup& operator=(const MarkedGroup&) = delete;
        ~MarkedGroup();

      private:
        int slot_;
    };

    struct Child {
        std::size_t index;
        const TestDescriptor* test;
        Clock::time_point started;
        vc_process::ChildProcess process;
        MarkedGroup marked;
        // Its pidfd: readable once the child has ended.
        vc_process::FileDescriptor ended;
        // After the process: closed first when a child is dropped, so a
        // child being killed never waits on a full pipe.
        vc_process::FileDescriptor output;
        vc_process::FileDescriptor result;
        std::string captured;
        std::string record;
        bool killed_at_time_limit = false;
    };

    void start_process(std::size_t index, const TestDescriptor& test, unsigned thread_number);
    // Waits until a running child ends (its result goes to pending_); false
    // when the run was asked to stop first.
    bool wait_for_an_end();
    // The earliest moment a running child reaches the time limit.
    std::optional<Clock::time_point> next_time_limit() const;
    // Kills the children past the time limit; whether there was one.
    bool kill_overdue();

    // Waits up to `timeout_ms` (-1: without a limit) for the children and
    // handles what poll() found, appending the results of children that
    // ended. Returns whether the time ran out, or wake() was called, with
    // nothing found.
    bool poll_children(int timeout_ms, std::vector<Finished>& finished);
    Finished end_child(Child& child);

    std::string program_;
    bool capture_;
    std::optional<std::chrono::seconds> time_limit_;
    // This process's environment without the protocol's variables, taken
    // once: in this mode the runner's process runs no test that could change it.
    std::vector<std::string> environment_;
    std::list<Child> children_;
    // Results taken while a start waited for descriptors, not yet handed out.
    std::vector<Finished> pending_;
    // Readable after wake(): polled beside the children.
    vc_process::FileDescriptor woken_;
    std::vector<pollfd> polled_;
};

}  // namespace vctest
