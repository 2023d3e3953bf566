#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "test_launcher.hpp"
#include "wake_signal.hpp"

namespace vctest {

// Runs tests on worker threads of this process. Started tests wait in a
// queue and any awake worker takes the next one, so a run of short tests
// stays on the few workers that are awake, without a hand-over per test.
// When tests stay queued while the runner waits, sleeping workers are woken
// and new ones started, up to one worker per test out; idle workers sleep.
// With `capture`, what a test writes to the standard streams lands in its
// result (the caller keeps a CapturingStreams alive).
class WorkerPool final : public TestLauncher {
public:
    explicit WorkerPool(bool capture) : capture_(capture) {}
    ~WorkerPool() override;

    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override;
    void take_finished(std::vector<Finished>& finished) override;
    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override;

private:
    struct Job {
        std::size_t index;
        const TestDescriptor* test;
        unsigned thread_number;
    };

    void work();
    // The next job, waiting for one; absent once the pool stops.
    std::optional<Job> next_job();
    // Wakes or starts a worker for every queued job that no awake worker
    // is free to take.
    void provide_workers();

    const bool capture_;

    std::mutex jobs_mutex_;
    std::condition_variable jobs_ready_;
    std::deque<Job> jobs_;  // guarded by jobs_mutex_
    bool stopping_ = false;  // guarded by jobs_mutex_
    std::size_t sleeping_ = 0;  // guarded by jobs_mutex_
    std::size_t wakes_pending_ = 0;  // guarded by jobs_mutex_
    // Advanced with every new job, watched by spinning workers.
    std::atomic<std::uint64_t> jobs_posted_{0};
    // Workers that are neither asleep nor running a test.
    std::atomic<std::size_t> spinning_{0};

    std::mutex done_mutex_;
    std::vector<Finished> done_;  // guarded by done_mutex_
    // Swapped with done_, so neither side allocates once both have grown.
    std::vector<Finished> taken_;
    WakeSignal finished_signal_;
    std::uint64_t finished_seen_ = 0;

    // Main thread only.
    std::size_t outstanding_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace vctest
