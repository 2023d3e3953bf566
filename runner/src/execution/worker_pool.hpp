#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "execution/test_launcher.hpp"

namespace vctest {

// Runs tests on worker threads of this process, or, with one thread, on the
// calling thread inside start().
//
// Started tests wait in a queue. A worker takes them in chunks: one test at
// first, twice as many (up to 16) after a chunk of short tests, one again
// after a long one, and hands the chunk's results back at once, so a run of
// short tests costs a hand-over per chunk instead of per test. While the
// runner waits, it looks at the workers every few milliseconds: a worker in a
// test that has run that long gets its thread named after the test, and the
// tests queued behind it in its chunk go back to the queue for others. Only
// when tests stay queued while the runner waits are sleeping workers woken or
// new ones started, up to one worker per test out. The runner takes the
// pile of results at once, in the order the tests ended; a worker wakes it
// only for the first of a pile. With `capture`, what a test writes to the
// standard streams lands in its result (the caller keeps a CapturingStreams
// alive). With `fail_fast`, no worker begins a test after one has failed.
class WorkerPool final : public TestLauncher {
  public:
    // `max_running`: the most tests that are ever out at once.
    WorkerPool(bool capture, std::size_t max_running, bool fail_fast = false);
    ~WorkerPool() override;

    void start(std::size_t index, const TestDescriptor& test, unsigned thread_number) override;
    void take_finished(std::vector<Finished>& finished) override;
    void wait_finished(std::optional<Clock::time_point> deadline, std::vector<Finished>& finished,
                       const std::function<void()>& before_sleeping) override;
    void wake() override;
    bool runs_on_calling_thread() const override { return on_calling_thread_; }
    bool queues_tests() const override { return !on_calling_thread_; }
    void cancel_queued(std::vector<std::size_t>& cancelled) override;

  private:
    struct Job {
        std::size_t index;
        const TestDescriptor* test;
        unsigned thread_number;
    };
    struct Done {
        Clock::time_point ended;
        Finished finished;
    };
    struct Worker {
        std::thread thread;  // written by the runner's thread only
        std::array<char, 16> own_name{};
        std::mutex mutex;
        // Guarded by mutex:
        std::deque<Job> chunk;  // taken from the queue, not begun
        std::vector<Done> results;
        const TestDescriptor* current = nullptr;
        Clock::time_point began;
        bool named = false;  // its thread carries the current test's name
        bool halted = false;
    };

    struct ChunkRun {
        bool all_short = true;
        bool failed = false;
    };

    void work(Worker& worker);
    // Hands back the worker's results and gives it its next chunk; false when
    // there is none. Called with mutex_ held.
    bool next_chunk(Worker& worker, std::size_t size);
    // Runs the worker's chunk, up to the first failure with fail_fast_.
    ChunkRun run_chunk(Worker& worker);
    // No worker begins another test. Called with mutex_ held.
    void halt();
    // Names the threads of tests that have run long and sends the tests
    // queued behind them back to the queue; returns when to look again.
    // Called with mutex_ held.
    std::optional<Clock::time_point> look_at_workers(Clock::time_point now);
    // Moves staged starts into the queue. Called with mutex_ held.
    void publish();
    // Wakes or starts a worker for each of the first `jobs_to_cover` queued
    // jobs beyond those the free awake workers take. Called with mutex_ held.
    void provide_workers(std::size_t jobs_to_cover);
    // Moves the pile of results into `finished`. Called with mutex_ held.
    void take_pile(std::vector<Finished>& finished);

    const bool capture_;
    const bool fail_fast_;
    const bool on_calling_thread_;
    const std::size_t max_workers_;
    // Started since the last publish(); the runner's thread only.
    std::vector<Job> staged_;
    std::mutex mutex_;
    // Guarded by mutex_:
    std::deque<Job> jobs_;
    std::vector<Done> results_;
    std::size_t outstanding_ = 0;    // started and not yet taken back
    std::size_t busy_ = 0;           // workers with a chunk
    std::size_t sleeping_ = 0;       // workers waiting for work_available_
    std::size_t wakes_pending_ = 0;  // wake-ups sent that no worker has taken
    bool woken_ = false;
    bool halted_ = false;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;

    std::condition_variable work_available_;
    std::condition_variable results_available_;
};

}  // namespace vctest
