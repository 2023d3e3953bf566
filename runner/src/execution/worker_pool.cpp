#include "execution/worker_pool.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "execution/test_execution.hpp"

namespace vctest {
namespace {

constexpr auto kHandOverTime = std::chrono::microseconds(200);

}  // namespace

WorkerPool::WorkerPool(bool capture, std::size_t max_running) : capture_(capture) {
    results_.reserve(max_running);
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_available_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(Job{index, &test, thread_number});
    ++outstanding_;
    // A worker that is awake, in a test or not, takes the job when it is
    // free; only when none is awake must one be provided now.
    if (workers_.size() + wakes_pending_ == sleeping_) {
        provide_workers(1);
    }
}

void WorkerPool::provide_workers(std::size_t jobs_to_cover) {
    const std::size_t uncovered = std::min(jobs_to_cover, jobs_.size());
    const std::size_t free = workers_.size() + wakes_pending_ - sleeping_ - running_;
    if (uncovered <= free) {
        return;
    }
    const std::size_t needed = uncovered - free;
    const std::size_t to_wake = std::min(needed, sleeping_ - wakes_pending_);
    wakes_pending_ += to_wake;
    for (std::size_t woken = 0; woken < to_wake; ++woken) {
        work_available_.notify_one();
    }
    for (std::size_t to_start = needed - to_wake; to_start > 0 && workers_.size() < outstanding_;
         --to_start) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error& error) {
            // The workers that did start take the queued tests in turn.
            if (!workers_.empty()) {
                break;
            }
            throw std::system_error(error.code(), "cannot start a thread to run the tests");
        }
    }
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            const Job job = jobs_.front();
            jobs_.pop_front();
            ++running_;
            lock.unlock();
            Finished finished{job.index, execute_test(*job.test, capture_, job.thread_number)};
            lock.lock();
            --running_;
            results_.push_back(std::move(finished));
            // The runner takes the whole pile when it wakes: only the first
            // result of a pile needs to wake it.
            if (results_.size() == 1) {
                results_available_.notify_one();
            }
            continue;
        }
        if (stopping_) {
            return;
        }
        ++sleeping_;
        work_available_.wait(lock, [this] { return stopping_ || wakes_pending_ > 0; });
        --sleeping_;
        if (wakes_pending_ > 0) {
            --wakes_pending_;
        }
    }
}

void WorkerPool::take_pile(std::vector<Finished>& finished) {
    outstanding_ -= results_.size();
    if (finished.empty()) {
        finished.swap(results_);
    } else {
        std::move(results_.begin(), results_.end(), std::back_inserter(finished));
    }
    results_.clear();
}

void WorkerPool::take_finished(std::vector<Finished>& finished) {
    const std::lock_guard lock(mutex_);
    take_pile(finished);
}

void WorkerPool::wait_finished(std::optional<Clock::time_point> deadline,
                               std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return !results_.empty() || woken_; };
    if (!ready()) {
        lock.unlock();
        before_sleeping();
        lock.lock();
        // Short tests come back from the awake workers within a moment, and
        // so do tests that have just ended (the schedule can no longer read
        // their clocks): waking other workers for the queued tests would cost
        // more than they do. Tests still queued after that moment get workers
        // of their own: the awake ones may be in tests that wait for each other.
        if (!results_available_.wait_until(lock, Clock::now() + kHandOverTime, ready) &&
            !jobs_.empty()) {
            provide_workers(jobs_.size());
        }
        if (deadline) {
            results_available_.wait_until(lock, *deadline, ready);
        } else {
            results_available_.wait(lock, ready);
        }
    }
    woken_ = false;
    take_pile(finished);
}

void WorkerPool::wake() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    results_available_.notify_one();
}

}  // namespace vctest
