#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "execution/bounded_queue.hpp"
#include "execution/test_launcher.hpp"
#include "execution/wake_signal.hpp"

namespace vctest {

// Runs tests on worker threads of this process. Started tests wait in a
// lock-free queue and any awake worker takes the next one, so a run of short
// tests stays on the few workers that are awake, without a hand-over per
// test; results come back through a second such queue. Only a few idle
// workers watch the queue at a time, the others sleep, so a posted test is
// not raced for by every idle thread; while tests back up, a second worker
// is kept awake beside the first. When tests stay queued while the
// runner waits, sleeping workers are woken and new ones started, up to one
// worker per test out. With `capture`, what a test writes to the standard
// streams lands in its result (the caller keeps a CapturingStreams alive).
class WorkerPool final : public TestLauncher {
  public:
    // `max_running`: the most tests that are ever out at once.
    WorkerPool(bool capture, std::size_t max_running);
    ~WorkerPool() override;

    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override;
    void take_finished(std::vector<Finished>& finished) override;
    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override;

  private:
    struct Job {
        std::size_t index = 0;
        const TestDescriptor* test = nullptr;
        unsigned thread_number = 0;
    };

    void work();
    // The next job, waiting for one; absent once the pool stops.
    std::optional<Job> next_job();
    // Wakes or starts a worker for every queued job that no awake worker
    // is free to take.
    void provide_workers();
    // Starts a worker, or wakes one when `asleep` workers sleep.
    void add_awake_worker(std::size_t asleep);

    const bool capture_;
    BoundedQueue<Job> jobs_;
    BoundedQueue<Finished> done_;
    WakeSignal finished_signal_;
    std::atomic<bool> stopping_{false};
    // Idle workers watching the queue rather than sleeping.
    std::atomic<std::size_t> spinning_{0};
    // Workers asleep or about to be; start() and a worker going to sleep
    // meet on it (see start()).
    std::atomic<std::size_t> sleeping_{0};

    std::mutex sleep_mutex_;
    std::condition_variable wake_;
    std::size_t wakes_pending_ = 0;  // guarded by sleep_mutex_

    // Main thread only.
    std::uint64_t finished_seen_ = 0;
    std::size_t outstanding_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace vctest
