/*
 * Runs the selected tests, each on a thread of its own, while the calling thread does all the
 * scheduling, counting and reporting. Workers share only the ResultChannel with it: each sends one
 * result, and the main loop receives it, joins that worker, settles the outcome and then fills the
 * free slot. The same wait also times out when a running test is due to be reported as
 * long-running.
 */
#include "executor.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include "test_execution.hpp"

namespace vctest {
namespace {

using Clock = std::chrono::steady_clock;

// Finished results on their way from the workers to the main thread.
class ResultChannel {
public:
    void send(std::size_t index, TestResult result) {
        {
            const std::lock_guard lock(mutex_);
            finished_.push_back(Finished{index, std::move(result)});
        }
        // Sent after the lock is released, so the woken thread does not run straight into a held
        // mutex.
        ready_.notify_one();
    }

    struct Finished {
        std::size_t index;
        TestResult result;
    };

    // The next result, or nothing when `deadline` passes first.
    std::optional<Finished> receive_until(std::optional<Clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        const auto has_result = [this] { return !finished_.empty(); };
        if (deadline) {
            // The predicate is checked before any waiting, so a result already queued is returned
            // even when the deadline has passed. It also covers spurious wake-ups.
            if (!ready_.wait_until(lock, *deadline, has_result)) return std::nullopt;
        } else {
            ready_.wait(lock, has_result);
        }
        Finished next = std::move(finished_.front());
        finished_.pop_front();
        return next;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Finished> finished_;
};

// pthread names hold at most 15 bytes.
void name_current_thread(std::string_view name) {
    const std::string truncated(name.substr(0, 15));
    pthread_setname_np(pthread_self(), truncated.c_str());
}

// Destroying an entry joins its thread, so removing one from the map waits for that worker to end.
struct RunningTest {
    std::jthread worker;
    Clock::time_point started;
    bool reported_long = false;
};

TestResult ignored_result(const TestDescriptor& test) {
    TestResult result;
    result.test = &test;
    result.outcome = TestOutcome::ignored;
    // A selected test can be skipped without its descriptor being marked ignored; it then gets no
    // message. exec_time stays absent, as nothing ran.
    if (test.ignored && test.ignore_message) result.message = std::string(*test.ignore_message);
    return result;
}

}  // namespace

RunTally execute_tests(std::span<const SelectedTest> tests, const ExecutionSettings& settings,
                       Reporter& reporter) {
    const auto run_start = Clock::now();
    RunTally tally;
    ResultChannel channel;
    // Declared after the channel: leaving early joins every worker before the
    // channel goes away.
    std::map<std::size_t, RunningTest> running;
    std::size_t next = 0;
    bool starting = true;
    // The main thread counts as thread 1; workers are numbered as they start.
    unsigned next_thread_number = 2;
    // With a limit of zero the loop below would start nothing and end the run at once.
    const std::size_t threads = settings.threads == 0 ? 1 : settings.threads;

    for (;;) {
        while (starting && running.size() < threads && next < tests.size()) {
            const std::size_t index = next++;
            const SelectedTest& selected = tests[index];
            reporter.test_started(*selected.test);
            if (selected.ignored) {
                TestResult result = ignored_result(*selected.test);
                tally.count(result.outcome);
                reporter.test_finished(result);
                // An ignored test takes no slot and no thread number, so the loop goes straight on
                // to the next test.
                continue;
            }
            const TestDescriptor* test = selected.test;
            const unsigned thread_number = next_thread_number++;
            const bool capture = settings.capture;
            // The worker gets copies of everything but the channel, because selected and
            // next_thread_number belong to the loop and move on while it runs. Numbers are not
            // reused: the third test started gets 4, even with two slots.
            running.emplace(index, RunningTest{std::jthread([&channel, test, capture, thread_number, index] {
                                                   name_current_thread(test->name);
                                                   channel.send(index, execute_test(*test, capture, thread_number));
                                               }),
                                               Clock::now()});
        }
        // The loop above fills at least one slot while tests may still start, so an empty map
        // means that none are left or that fail_fast stopped the run.
        if (running.empty()) break;

        // The earliest due time among tests not yet reported as long-running. With the 60 s
        // default and tests started at 0 s and 10 s, it is 60 s, then 70 s once the first is
        // reported. When all have been reported it stays absent and the wait is unlimited.
        std::optional<Clock::time_point> deadline;
        for (const auto& [index, entry] : running) {
            if (entry.reported_long) continue;
            const auto due = entry.started + settings.long_running_after;
            if (!deadline || due < *deadline) deadline = due;
        }

        std::optional<ResultChannel::Finished> finished = channel.receive_until(deadline);
        if (!finished) {
            const auto now = Clock::now();
            for (auto& [index, entry] : running) {
                if (entry.reported_long || now < entry.started + settings.long_running_after) continue;
                // Reports each test once, and takes it out of the deadline search; a due time in
                // the past would otherwise make every wait return immediately.
                entry.reported_long = true;
                reporter.test_running_long(*tests[index].test);
            }
            continue;
        }

        // Joins the worker, which has already sent its result and has only to finish, and frees
        // its slot.
        running.erase(finished->index);
        TestResult& result = finished->result;
        // Comes before the count and the fail_fast check, so a test over its time limit is tallied
        // as failed and can stop the run. Only a passing test is changed; one that failed keeps
        // its own outcome.
        if (settings.ensure_time && result.outcome == TestOutcome::ok && result.exec_time &&
            settings.ensure_time->exceeded(result.test->kind, *result.exec_time)) {
            result.outcome = TestOutcome::time_limit_exceeded;
        }
        tally.count(result.outcome);
        // Stops new starts only: tests already running are still awaited, counted and reported.
        if (is_failure(result.outcome) && settings.fail_fast) starting = false;
        reporter.test_finished(result);
    }
    tally.elapsed = Clock::now() - run_start;
    return tally;
}

}  // namespace vctest
