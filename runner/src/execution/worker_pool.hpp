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
// queue that any idle worker takes the next one from; results come back
// through a second one. A worker is started only when a test is queued and
// no worker is idle, so a run never has more workers than tests out at
// once. With `capture`, what a test writes to the standard streams lands in
// its result (the caller keeps a CapturingStreams alive).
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
    // Moves every posted result into `finished`; `mutex_` is held.
    void move_results(std::vector<Finished>& finished);

    const bool capture_;
    const std::size_t max_workers_;

    std::mutex mutex_;
    std::condition_variable job_posted_;
    std::condition_variable result_posted_;
    // Guarded by mutex_.
    std::deque<Job> jobs_;
    std::vector<Finished> results_;
    // Workers running no test: waiting for one, or about to take one. A
    // worker counts as idle from the moment it posts its result.
    std::size_t idle_ = 0;
    bool stopping_ = false;

    // Main thread only.
    std::vector<std::thread> workers_;
};

}  // namespace vctest
