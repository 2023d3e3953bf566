#include "execution/worker_pool.hpp"

#include <iterator>

#include "execution/test_execution.hpp"

namespace vctest {

WorkerPool::WorkerPool(bool capture, std::size_t max_running)
    : capture_(capture), max_workers_(max_running) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_posted_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    bool new_worker = false;
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(Job{index, &test, thread_number});
        if (jobs_.size() > idle_ && workers_.size() < max_workers_) {
            // The new worker is idle until it takes this job.
            ++idle_;
            new_worker = true;
        }
    }
    if (new_worker) {
        workers_.emplace_back([this] { work(); });
    } else {
        job_posted_.notify_one();
    }
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        job_posted_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        const Job job = jobs_.front();
        jobs_.pop_front();
        --idle_;
        lock.unlock();
        Finished finished{job.index, execute_test(*job.test, capture_, job.thread_number)};
        lock.lock();
        results_.push_back(std::move(finished));
        ++idle_;
        result_posted_.notify_one();
    }
}

void WorkerPool::move_results(std::vector<Finished>& finished) {
    finished.insert(finished.end(), std::make_move_iterator(results_.begin()),
                    std::make_move_iterator(results_.end()));
    results_.clear();
}

void WorkerPool::take_finished(std::vector<Finished>& finished) {
    const std::lock_guard lock(mutex_);
    move_results(finished);
}

void WorkerPool::wait_finished(std::optional<Clock::time_point> deadline,
                               std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) {
    std::unique_lock lock(mutex_);
    if (results_.empty()) {
        lock.unlock();
        before_sleeping();
        lock.lock();
        const auto posted = [this] { return !results_.empty(); };
        if (deadline) {
            result_posted_.wait_until(lock, *deadline, posted);
        } else {
            result_posted_.wait(lock, posted);
        }
    }
    move_results(finished);
}

}  // namespace vctest
