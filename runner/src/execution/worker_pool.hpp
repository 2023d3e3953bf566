#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "execution/test_launcher.hpp"

namespace vctest {

// Runs tests on worker threads of this process. Started tests wait in a
// queue and a worker that is awake takes the next one, so a run of short
// tests goes through the few workers that are awake; only when tests stay
// queued while the runner waits are sleeping workers woken or new ones
// started, up to one worker per test out. Results pile up until the runner
// takes them all at once, and a worker wakes the runner only for the first
// of a pile. With `capture`, what a test writes to the standard streams
// lands in its result (the caller keeps a CapturingStreams alive).
class WorkerPool final : public TestLauncher {
  public:
    // `max_running`: the most tests that are ever out at once.
    WorkerPool(bool capture, std::size_t max_running);
    ~WorkerPool() override;

    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override;
    void take_finished(std::vector<Finished>& finished) override;
    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override;
    void wake() override;

  private:
    struct Job {
        std::size_t index;
        const TestDescriptor* test;
        unsigned thread_number;
    };

    void work();
    // Wakes or starts a worker for each of the first `jobs_to_cover` queued
    // jobs beyond those the free awake workers take. Called with mutex_ held.
    void provide_workers(std::size_t jobs_to_cover);
    // Moves the pile of results into `finished`. Called with mutex_ held.
    void take_pile(std::vector<Finished>& finished);

    const bool capture_;
    std::mutex mutex_;
    // Guarded by mutex_:
    std::deque<Job> jobs_;
    std::vector<Finished> results_;
    std::size_t outstanding_ = 0;    // started and not yet taken back
    std::size_t running_ = 0;        // workers in a test
    std::size_t sleeping_ = 0;       // workers waiting for work_available_
    std::size_t wakes_pending_ = 0;  // wake-ups sent that no worker has taken
    bool woken_ = false;
    bool stopping_ = false;
    std::vector<std::thread> workers_;

    std::condition_variable work_available_;
    std::condition_variable results_available_;
};

}  // namespace vctest
