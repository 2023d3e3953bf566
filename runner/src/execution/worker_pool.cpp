#include "execution/worker_pool.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "execution/spin_wait.hpp"
#include "execution/test_execution.hpp"

namespace vctest {
namespace {

// Idle workers beyond this many sleep at once: each posted test is then
// watched for by one or two threads, not raced for by all of them.
constexpr std::size_t kMaxSpinningWorkers = 2;
// Queued tests beyond this while fewer workers are awake: a stream of short
// tests then goes through that many workers rather than one, so the fixed
// cost of each test (naming its thread, above all) is paid side by side.
constexpr std::size_t kBacklog = 4;

}  // namespace

WorkerPool::WorkerPool(bool capture, std::size_t max_running)
    : capture_(capture), jobs_(max_running), done_(max_running) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(sleep_mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    Job job{index, &test, thread_number};
    // There is always room for max_running jobs; a slot looks taken only
    // while a worker that popped its job has not yet released it.
    while (!jobs_.try_push(job)) {
        std::this_thread::yield();
    }
    ++outstanding_;
    // A read-modify-write, not a load: it comes after or before a sleeping
    // worker's own in the counter's order, so either it sees that worker
    // asleep or that worker, reading what this wrote, sees the job.
    const std::size_t asleep = sleeping_.fetch_add(0);
    if (asleep == workers_.size()) {
        provide_workers();
    } else if (workers_.size() - asleep < kMaxSpinningWorkers &&
               jobs_.approximate_size() > kBacklog && workers_.size() < outstanding_) {
        add_awake_worker(asleep);
    }
}

void WorkerPool::add_awake_worker(std::size_t asleep) {
    if (asleep == 0) {
        add_worker();
        return;
    }
    {
        const std::lock_guard lock(sleep_mutex_);
        ++wakes_pending_;
    }
    wake_.notify_one();
}

void WorkerPool::provide_workers() {
    std::size_t to_wake = 0;
    std::size_t to_start = 0;
    {
        const std::lock_guard lock(sleep_mutex_);
        const std::size_t queued = jobs_.approximate_size();
        const std::size_t unclaimed = queued - std::min(queued, spinning_.load() + wakes_pending_);
        const std::size_t asleep = sleeping_.load();
        to_wake = std::min(unclaimed, asleep - std::min(asleep, wakes_pending_));
        wakes_pending_ += to_wake;
        to_start =
            std::min(unclaimed - to_wake, outstanding_ - std::min(outstanding_, workers_.size()));
    }
    for (std::size_t i = 0; i < to_wake; ++i) {
        wake_.notify_one();
    }
    for (std::size_t i = 0; i < to_start; ++i) {
        if (!add_worker()) {
            return;
        }
    }
}

bool WorkerPool::add_worker() {
    try {
        workers_.emplace_back([this] { work(); });
        return true;
    } catch (const std::system_error& error) {
        // The workers that did start take the queued tests in turn.
        if (!workers_.empty()) {
            return false;
        }
        throw std::system_error(error.code(), "cannot start a thread to run the tests");
    }
}

std::optional<WorkerPool::Job> WorkerPool::next_job() {
    for (;;) {
        if (std::optional<Job> job = jobs_.try_pop()) {
            return job;
        }
        if (stopping_.load()) {
            return std::nullopt;
        }

        if (spinning_.fetch_add(1) < kMaxSpinningWorkers) {
            std::optional<Job> job;
            spin_wait([&] {
                job = jobs_.try_pop();
                return job.has_value() || stopping_.load();
            });
            spinning_.fetch_sub(1);
            if (job) {
                return job;
            }
        } else {
            spinning_.fetch_sub(1);
        }

        std::unique_lock lock(sleep_mutex_);
        sleeping_.fetch_add(1);
        // A job posted before start() counted the sleepers is found here.
        if (std::optional<Job> job = jobs_.try_pop()) {
            sleeping_.fetch_sub(1);
            return job;
        }
        wake_.wait(lock, [this] { return stopping_.load() || wakes_pending_ > 0; });
        sleeping_.fetch_sub(1);
        if (wakes_pending_ > 0) {
            --wakes_pending_;
        }
    }
}

void WorkerPool::work() {
    while (const std::optional<Job> job = next_job()) {
        Finished finished{job->index, execute_test(*job->test, capture_, job->thread_number)};
        // As for jobs: room for every result out, once the runner's last pop
        // from this slot has released it.
        while (!done_.try_push(finished)) {
            std::this_thread::yield();
        }
        finished_signal_.advance();
    }
}

void WorkerPool::take_finished(std::vector<Finished>& finished) {
    const std::uint64_t count = finished_signal_.count();
    if (count == finished_seen_) {
        return;
    }
    finished_seen_ = count;
    while (std::optional<Finished> entry = done_.try_pop()) {
        --outstanding_;
        finished.push_back(std::move(*entry));
    }
}

void WorkerPool::wait_finished(std::optional<Clock::time_point> deadline,
                               std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) {
    const std::size_t before = finished.size();
    // Results of short tests come in while the awake workers work through
    // the queue.
    if (finished_signal_.spin_past(finished_seen_)) {
        take_finished(finished);
    }
    if (finished.size() != before) {
        return;
    }
    provide_workers();
    before_sleeping();
    while (finished.size() == before) {
        if (!finished_signal_.sleep_past(finished_seen_, deadline) || woken_.exchange(false)) {
            return;
        }
        take_finished(finished);
    }
}

void WorkerPool::wake() {
    woken_.store(true);
    finished_signal_.advance();
}

}  // namespace vctest
