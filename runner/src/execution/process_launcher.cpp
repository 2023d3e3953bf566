/*
 * Runs each test in a process of its own and gathers the results with poll() on the calling
 * thread. start() opens the pipes, spawns the child and appends it to children_; poll_children()
 * reads the pipes and passes a child that ended to end_child(), which reaps it and builds its
 * result. take_finished() and wait_finished() hand results out, beginning with those in pending_,
 * where start() puts the ones that arrive while it waits for descriptors. No lock guards
 * children_; wake() touches only the eventfd.
 */
#include "execution/process_launcher.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vc_process/command.hpp>
#include <vc_process/deadline.hpp>
#include <vc_process/environment.hpp>
#include <vc_process/errno_error.hpp>
#include <vc_process/guardian.hpp>
#include <vc_process/pipe.hpp>

#include "execution/child_protocol.hpp"
#include "execution/high_descriptors.hpp"
#include "execution/interrupts.hpp"
#include "execution/test_execution.hpp"

namespace vctest {
namespace {

// This executable as the guardian that starts it sees it: its own
// /proc/self/exe would be the guardian.
std::string self_executable() { return "/proc/" + std::to_string(::getpid()) + "/exe"; }

// Errors that may pass once a running child ends. The last one, EAGAIN, is what fork() reports at
// the process limit.
bool is_shortage(const std::error_code& code) {
    return code == std::errc::too_many_files_open ||
           code == std::errc::too_many_files_open_in_system ||
           code == std::errc::resource_unavailable_try_again;
}

// Gives a test that got no process a failed result under its own index, with no time spent.
TestLauncher::Finished not_started(std::size_t index, const TestDescriptor& test) {
    TestResult result;
    result.test = &test;
    result.outcome = TestOutcome::failed_with_message;
    result.message = "test not started: the run was interrupted while it waited for descriptors";
    result.exec_time = std::chrono::nanoseconds(0);
    return TestLauncher::Finished{index, std::move(result)};
}

vc_process::ChildProcess spawn(const vc_process::Command& command, const std::string& what) {
    try {
        return vc_process::ChildProcess::spawn(command);
    } catch (const std::system_error& error) {
        // Keeps the error code and changes only the text: start() still has to recognise a
        // shortage by the code.
        throw std::system_error(error.code(), "cannot start " + what);
    }
}

vc_process::FileDescriptor watch(const vc_process::ChildProcess& process, const std::string& what) {
    try {
        return above_standard_streams(process.watch());
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot watch " + what);
    }
}

}  // namespace

ProcessLauncher::MarkedGroup::MarkedGroup(pid_t leader) noexcept : slot_(mark_test_group(leader)) {}

// The moved-from mark is left with -1, which unmark() ignores. Otherwise moving a mark into
// children_ would free the slot while the process still runs.
ProcessLauncher::MarkedGroup::MarkedGroup(MarkedGroup&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

ProcessLauncher::MarkedGroup::~MarkedGroup() { unmark_test_group(slot_); }

ProcessLauncher::ProcessLauncher(std::string program, bool capture,
                                 std::optional<std::chrono::seconds> time_limit)
    : program_(std::move(program)),
      capture_(capture),
      time_limit_(time_limit),
      environment_(vc_process::Environment::inherited()
                       .remove(kChildTestNameVariable)
                       .remove(kChildThreadNumberVariable)
                       .entries()),
      woken_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!woken_.is_open()) {
        throw std::system_error(errno, std::generic_category(), "cannot create an eventfd");
    }
    woken_ = above_standard_streams(std::move(woken_));
}

void ProcessLauncher::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    for (;;) {
        try {
            start_process(index, test, thread_number);
            return;
        } catch (const std::system_error& error) {
            // With no child running, nothing here would free a descriptor, so the error goes to
            // the caller. Otherwise the whole of start_process() is tried again after a child
            // ends, as often as needed.
            if (!is_shortage(error.code()) || children_.empty()) {
                throw;
            }
        }
        // Out of descriptors or processes: a running test that ends frees
        // some. Its result waits in pending_; no running test is touched.
        if (!wait_for_an_end()) {
            pending_.push_back(not_started(index, test));
            return;
        }
    }
}

// Compares the size of pending_, as results from an earlier shortage may still be in it.
bool ProcessLauncher::wait_for_an_end() {
    const std::size_t before = pending_.size();
    while (pending_.size() == before) {
        // A stop is noticed only between polls. poll_children() polls again after EINTR, so a
        // signal alone does not end the sleep; a child's event, the time limit or wake() does.
        if (stop_requested()) {
            return false;
        }
        // A child killed here is not finished yet: its pidfd becomes readable, and a later round
        // puts its result in pending_.
        if (poll_children(vc_process::milliseconds_until(next_time_limit()), pending_)) {
            kill_overdue();
        }
    }
    return true;
}

void ProcessLauncher::start_process(std::size_t index, const TestDescriptor& test,
                                    unsigned thread_number) {
    // Everything the child needs is taken before it starts, so a shortage
    // never ends a test that has begun; `reserved` holds a place for the
    // pidfd.
    vc_process::FileDescriptor reserved(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!reserved.is_open()) {
        vc_process::throw_errno("cannot open /dev/null");
    }
    vc_process::Pipe result = pipe_above_standard_streams();
    vc_process::Pipe output;
    // The command line names the test the way one would run it alone, so a
    // process listing shows which test a child runs; the child itself goes by
    // the variables.
    std::string name(test.name);
    vc_process::Command command{
        .executable = self_executable(), .arguments = {"--exact", name}, .program_name = program_};
    command.environment = environment_;
    command.environment.push_back(vc_process::environment_entry(kChildTestNameVariable, name));
    command.environment.push_back(
        vc_process::environment_entry(kChildThreadNumberVariable, std::to_string(thread_number)));
    if (capture_) {
        output = pipe_above_standard_streams();
        // Both streams share one pipe, so the captured text keeps the order in which the child
        // wrote to them.
        command.output = vc_process::ChildStream::from(output.write_end.get());
        command.errors = vc_process::ChildStream::from(output.write_end.get());
    }
    command.passed_descriptors.push_back({result.write_end.get(), kChildResultFd});
    // Its own group, and a guardian: whatever the test leaves behind ends
    // with it, also what left the group, even when the runner is killed.
    command.own_process_group = true;
    command.guardian = vc_process::guardian_beside_this_program();

    const std::string what = "the process of test " + name;
    vc_process::ChildProcess process = spawn(command, what);
    // Given up only once the child runs, right before watch() needs a descriptor for the pidfd.
    reserved.reset();
    vc_process::FileDescriptor ended = watch(process, what);
    // Taken after the spawn, so the time limit does not count the time spent starting the process.
    const auto started = Clock::now();
    result.read_end.set_non_blocking();
    if (capture_) {
        output.read_end.set_non_blocking();
    }
    // Read before the move below: a braced list is evaluated in order, and the mark comes after
    // std::move(process).
    const pid_t leader = process.pid();
    // Only the read ends go into the Child. The write ends close with the local pipes on return,
    // so this process does not itself keep a pipe from reaching its end.
    children_.push_back(Child{index,
                              &test,
                              started,
                              std::move(process),
                              MarkedGroup(leader),
                              std::move(ended),
                              std::move(output.read_end),
                              std::move(result.read_end),
                              {},
                              {}});
}

void ProcessLauncher::take_finished(std::vector<Finished>& finished) {
    for (Finished& done : pending_) {
        finished.push_back(std::move(done));
    }
    pending_.clear();
    if (!children_.empty()) {
        // A timeout of 0 only looks, without sleeping.
        poll_children(0, finished);
    }
}

void ProcessLauncher::wait_finished(std::optional<Clock::time_point> deadline,
                                    std::vector<Finished>& finished,
                                    const std::function<void()>& before_sleeping) {
    // The caller's vector may already hold results, so only growth beyond this size counts as
    // something finished.
    const std::size_t before = finished.size();
    take_finished(finished);
    if (finished.size() != before || children_.empty()) {
        return;
    }
    // Called at most once, and only when there are children to wait for and no result is ready
    // yet.
    before_sleeping();
    while (finished.size() == before) {
        std::optional<Clock::time_point> wake = next_time_limit();
        // Sleeps until the nearer of the two moments. With a 60 s limit, a child started at second
        // 10 and a deadline at second 30, the sleep ends at 30, nothing is overdue and the caller
        // gets no result. Without the deadline it ends at 70, kill_overdue() returns true and the
        // loop goes on to collect the killed child.
        if (deadline && (!wake || *deadline < *wake)) {
            wake = deadline;
        }
        if (poll_children(vc_process::milliseconds_until(wake), finished) && !kill_overdue()) {
            return;
        }
    }
}

std::optional<TestLauncher::Clock::time_point> ProcessLauncher::next_time_limit() const {
    std::optional<Clock::time_point> earliest;
    if (!time_limit_) {
        return earliest;
    }
    for (const Child& child : children_) {
        const auto limit = child.started + *time_limit_;
        // A child already killed is left out: its limit lies in the past and would make each
        // following poll return at once until the child is gone.
        if (!child.killed_at_time_limit && (!earliest || limit < *earliest)) {
            earliest = limit;
        }
    }
    return earliest;
}

bool ProcessLauncher::kill_overdue() {
    bool killed = false;
    const auto now = Clock::now();
    for (Child& child : children_) {
        if (time_limit_ && !child.killed_at_time_limit && now >= child.started + *time_limit_) {
            child.process.kill();
            // Keeps the child from being killed again on the next round, and tells end_child() to
            // replace its result.
            child.killed_at_time_limit = true;
            killed = true;
        }
    }
    return killed;
}

void ProcessLauncher::wake() {
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd's counter, which stays readable until poll_children() reads it. A
    // wake() that comes before the poll is therefore not lost, and several before one read count
    // as one.
    [[maybe_unused]] const ssize_t ignored = ::write(woken_.get(), &one, sizeof one);
}

// Signals the child's pid alone, not its group, and leaves the child in children_, so its result
// arrives through the usual polling.
void ProcessLauncher::interrupt() {
    for (const Child& child : children_) {
        ::kill(child.process.pid(), SIGTERM);
    }
}

bool ProcessLauncher::kill_running() {
    for (Child& child : children_) {
        child.process.kill();
    }
    return true;
}

bool ProcessLauncher::poll_children(int timeout_ms, std::vector<Finished>& finished) {
    // Per child: its pidfd, then its result pipe and output pipe while open.
    std::vector<pollfd>& polled = polled_;
    polled.clear();
    // Entry 0 is the eventfd and each child has three entries whether or not its pipes are open,
    // so child n, counted from 0, begins at 1 + 3n: child 2 has entries 7, 8 and 9. poll() skips
    // an entry with a negative descriptor.
    polled.push_back(pollfd{woken_.get(), POLLIN, 0});
    for (const Child& child : children_) {
        polled.push_back(pollfd{child.ended.get(), POLLIN, 0});
        polled.push_back(pollfd{child.result.get(), POLLIN, 0});
        polled.push_back(pollfd{child.output.get(), POLLIN, 0});
    }
    int ready = 0;
    do {
        ready = ::poll(polled.data(), polled.size(), timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch the test processes");
    }
    if (ready == 0) {
        return true;
    }
    if (polled[0].revents != 0) {
        // Reading sets the counter back to 0; otherwise the next poll would return at once.
        // Anything the children had ready is still ready at that next poll.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(woken_.get(), &count, sizeof count);
        return true;
    }

    // Moves in step with `at`, which works because children_ is unchanged since the entries were
    // built, and erase() returns the child that the next three entries belong to.
    auto child = children_.begin();
    for (std::size_t at = 1; at < polled.size(); at += 3) {
        if (polled[at + 1].revents != 0) {
            child->result.read_available(child->record);
        }
        if (polled[at + 2].revents != 0) {
            child->output.read_available(child->captured);
        }
        if (polled[at].revents != 0) {
            finished.push_back(end_child(*child));
            // Destroying the Child also frees its slot among the marked test groups, now that the
            // process has been reaped.
            child = children_.erase(child);
        } else {
            ++child;
        }
    }
    return false;
}

TestLauncher::Finished ProcessLauncher::end_child(Child& child) {
    // What the test left running in its group ends with it; the group
    // exists until its leader is reaped.
    child.process.kill();
    const int wait_status = child.process.wait().raw();
    // Everything the child wrote is in the pipes now; a process it left
    // behind may hold them open, so take what is there instead of waiting
    // for the end.
    child.result.read_available(child.record);
    child.output.read_available(child.captured);

    // A child that reported judged itself (cut short if it saw the runner's
    // SIGTERM); one that did not was ended by the interrupt if one came.
    const bool reported = decode_child_report(child.record).has_value();
    const ChildReport report = judge_child_end(
        ChildEnd{wait_status, std::move(child.record), Clock::now() - child.started});
    TestResult result;
    result.test = child.test;
    result.outcome = report.outcome;
    // The message of a plain failure goes to stop_message; with any other outcome it is the
    // result's own message.
    if (report.outcome == TestOutcome::failed) {
        result.stop_message = report.message;
    } else {
        result.message = report.message;
    }
    // The time limit overrides whatever the child reported, even a pass written just before the
    // kill. With a limit of 5 the message reads "test process killed after 5 s (--test-timeout)".
    if (child.killed_at_time_limit) {
        result.outcome = TestOutcome::failed_with_message;
        result.stop_message.clear();
        result.message = "test process killed after " + std::to_string(time_limit_->count()) +
                         " s (--test-timeout)";
    }
    result.captured_output = std::move(child.captured);
    result.exec_time = report.exec_time;
    if (!reported || result.outcome == TestOutcome::interrupted) {
        mark_interrupted(result);
    }
    return Finished{child.index, std::move(result)};
}

}  // namespace vctest
