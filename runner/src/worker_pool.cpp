/*
 * The main thread queues jobs and collects results, while worker threads loop between next_job and
 * execute_test. A finished result goes into done_ first and the signal advances after, so whoever
 * sees the new count also finds the result. A worker without a job spins for a while, then sleeps
 * until provide_workers grants it a wake.
 */
#include "worker_pool.hpp"

#include <algorithm>

#include "spin_wait.hpp"
#include "test_execution.hpp"

namespace vctest {

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(jobs_mutex_);
        stopping_ = true;
        // Spinning workers watch this counter, not stopping_, so it must move to end their spin.
        // Jobs still queued are dropped; tests already running finish before the join.
        jobs_posted_.fetch_add(1);
    }
    jobs_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    ++outstanding_;
    bool nobody_awake = false;
    {
        const std::lock_guard lock(jobs_mutex_);
        jobs_.push_back(Job{index, &test, thread_number});
        jobs_posted_.fetch_add(1);
        // Also true for the first job, when there are no workers at all. Otherwise an awake worker
        // may get to the job, and wait_finished provides more if none does.
        nobody_awake = sleeping_ == workers_.size();
    }
    if (nobody_awake) provide_workers();
}

void WorkerPool::provide_workers() {
    std::size_t to_wake = 0;
    std::size_t to_start = 0;
    {
        const std::lock_guard lock(jobs_mutex_);
        // Spinning workers and wakes not yet acted on each account for one queued job. With 5
        // jobs, 1 spinning, 2 sleeping, 1 running and 6 tests out, 4 jobs are unclaimed: 2
        // sleepers are woken and min(2, 6 - 4) = 2 workers started.
        const std::size_t unclaimed = jobs_.size() - std::min(jobs_.size(), spinning_.load() + wakes_pending_);
        to_wake = std::min(unclaimed, sleeping_ - wakes_pending_);
        wakes_pending_ += to_wake;
        to_start = std::min(unclaimed - to_wake, outstanding_ - std::min(outstanding_, workers_.size()));
    }
    for (std::size_t i = 0; i < to_wake; ++i) jobs_ready_.notify_one();
    for (std::size_t i = 0; i < to_start; ++i) workers_.emplace_back([this] { work(); });
}

std::optional<WorkerPool::Job> WorkerPool::next_job() {
    std::unique_lock lock(jobs_mutex_);
    for (;;) {
        if (stopping_) return std::nullopt;
        if (!jobs_.empty()) {
            const Job job = jobs_.front();
            jobs_.pop_front();
            return job;
        }
        // Read under the lock while the queue is empty, so a job posted right after the unlock
        // changes the counter and ends the spin.
        const std::uint64_t seen = jobs_posted_.load();
        lock.unlock();

        spinning_.fetch_add(1);
        const bool posted = spin_wait([&] { return jobs_posted_.load() != seen; });
        lock.lock();
        spinning_.fetch_sub(1);
        // A job posted just as the spin ended is seen here, under the lock
        // the runner posts under.
        if (posted || !jobs_.empty()) continue;

        ++sleeping_;
        jobs_ready_.wait(lock, [this] { return stopping_ || wakes_pending_ > 0; });
        --sleeping_;
        // Uses up one granted wake, also in a worker that found it pending before it slept.
        if (wakes_pending_ > 0) --wakes_pending_;
    }
}

void WorkerPool::work() {
    while (const std::optional<Job> job = next_job()) {
        TestResult result = execute_test(*job->test, capture_, job->thread_number);
        {
            const std::lock_guard lock(done_mutex_);
            done_.push_back(Finished{job->index, std::move(result)});
        }
        finished_signal_.advance();
    }
}

void WorkerPool::take_finished(std::vector<Finished>& finished) {
    const std::uint64_t count = finished_signal_.count();
    if (count == finished_seen_) return;
    finished_seen_ = count;
    {
        const std::lock_guard lock(done_mutex_);
        taken_.swap(done_);
    }
    outstanding_ -= taken_.size();
    for (Finished& entry : taken_) finished.push_back(std::move(entry));
    taken_.clear();
}

void WorkerPool::wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) {
    const std::size_t before = finished.size();
    // Results of short tests come in while the awake workers work through
    // the queue.
    if (finished_signal_.spin_past(finished_seen_)) take_finished(finished);
    if (finished.size() != before) return;
    provide_workers();
    before_sleeping();
    // The signal may have advanced for a result already taken with an earlier batch, so a wake can
    // add nothing; wait again until one arrives or the sleep reports false.
    while (finished.size() == before) {
        if (!finished_signal_.sleep_past(finished_seen_, deadline)) return;
        take_finished(finished);
    }
}

}  // namespace vctest
