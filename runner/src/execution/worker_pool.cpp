/*
 * Carries tests from the runner's thread to worker threads and their results back. start() only
 * stages a job, unless the pool runs tests on the calling thread; the runner's next call to take,
 * wait or cancel publishes the staged jobs to the shared queue. Workers move chunks from there
 * into their own deque, and results return through the worker's list to a shared pile that the
 * runner empties. The pool's mutex guards the shared state, and each worker's mutex its chunk and
 * results; where both are held, the pool's is locked first. No test runs under either.
 */
#include "execution/worker_pool.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <pthread.h>

#include "execution/interrupts.hpp"
#include "execution/test_execution.hpp"

namespace vctest {
namespace {

// Short tests come back from the awake workers within a moment; waking
// others for the queued tests would cost more than the tests do.
constexpr auto kHandOverTime = std::chrono::microseconds(200);
// A test this short costs about what handing it over does: chunks of them
// grow.
constexpr auto kShortTest = std::chrono::microseconds(100);
constexpr std::size_t kMaxChunk = 16;

}  // namespace

WorkerPool::WorkerPool(bool capture, std::size_t max_running, bool fail_fast)
    : capture_(capture),
      fail_fast_(fail_fast),
      on_calling_thread_(max_running <= 1),
      max_workers_(std::max<std::size_t>(max_running, 1)) {}

// Workers look at stopping_ only when they get no further chunk, so a test that is running, and
// normally the rest of its chunk, still ends before the join returns. Clearing the queue keeps
// them from taking more.
WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        jobs_.clear();
        stopping_ = true;
    }
    work_available_.notify_all();
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->thread.join();
    }
}

void WorkerPool::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    if (on_calling_thread_) {
        Finished finished{index, execute_test(test, capture_, thread_number)};
        const std::lock_guard lock(mutex_);
        ++outstanding_;
        // These results all carry the same empty end time, so the ordering in take_pile() leaves
        // them as they were started.
        results_.push_back(Done{Clock::time_point(), std::move(finished)});
        return;
    }
    // Published in one go when the runner next looks for results.
    staged_.push_back(Job{index, &test, thread_number});
}

void WorkerPool::publish() {
    if (staged_.empty()) {
        return;
    }
    outstanding_ += staged_.size();
    jobs_.insert(jobs_.end(), staged_.begin(), staged_.end());
    staged_.clear();
    // A worker that is awake, in a test or not, takes the jobs when it is
    // free; only when none is awake must one be provided now.
    if (workers_.size() + wakes_pending_ == sleeping_) {
        // The test also holds before any worker exists (0 + 0 == 0), which is how the first one
        // gets started.
        provide_workers(1);
    }
}

void WorkerPool::provide_workers(std::size_t jobs_to_cover) {
    const std::size_t uncovered = std::min(jobs_to_cover, jobs_.size());
    // A worker that was sent a wake-up counts in sleeping_ until it runs, hence the added
    // wakes_pending_. With 4 workers, 2 sleeping, 1 wake-up pending and 1 busy, 4 + 1 - 2 - 1 = 2
    // are free, so 3 uncovered jobs need one more.
    const std::size_t free = workers_.size() + wakes_pending_ - sleeping_ - busy_;
    if (uncovered <= free) {
        return;
    }
    const std::size_t needed = uncovered - free;
    const std::size_t to_wake = std::min(needed, sleeping_ - wakes_pending_);
    wakes_pending_ += to_wake;
    for (std::size_t woken = 0; woken < to_wake; ++woken) {
        work_available_.notify_one();
    }
    const std::size_t most = std::min(max_workers_, outstanding_);
    for (std::size_t to_start = needed - to_wake; to_start > 0 && workers_.size() < most;
         --to_start) {
        // The thread keeps a reference to its Worker, so each is allocated on its own and stays in
        // place when the vector grows. The new thread first waits for mutex_, which the caller
        // holds.
        Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
        try {
            worker.thread = std::thread([this, &worker] { work(worker); });
        } catch (const std::system_error& error) {
            // An entry without a thread must not stay: the destructor joins each one, and
            // next_chunk() divides the queue by their number.
            workers_.pop_back();
            // The workers that did start take the queued tests in turn.
            if (!workers_.empty()) {
                break;
            }
            throw std::system_error(error.code(), "cannot start a thread to run the tests");
        }
    }
}

void WorkerPool::work(Worker& worker) {
    pthread_getname_np(pthread_self(), worker.own_name.data(), worker.own_name.size());
    std::size_t chunk_size = 1;
    std::unique_lock lock(mutex_);
    for (;;) {
        const bool results_were_empty = results_.empty();
        const bool got_chunk = next_chunk(worker, chunk_size);
        // The runner takes the whole pile when it wakes: only the first
        // result of a pile needs to wake it.
        const bool wake_runner = results_were_empty && !results_.empty();
        if (got_chunk) {
            ++busy_;
            lock.unlock();
            if (wake_runner) {
                results_available_.notify_one();
            }
            const ChunkRun run = run_chunk(worker);
            // Chunks of short tests grow 1, 2, 4, 8, 16; one test of 100 microseconds or more
            // brings the size back to 1.
            chunk_size = run.all_short ? std::min(chunk_size * 2, kMaxChunk) : 1;
            lock.lock();
            --busy_;
            if (run.failed && fail_fast_) {
                halt();
            }
            // Goes round even after a failure, because next_chunk() first moves this worker's
            // results to the pile and only then refuses more work.
            continue;
        }
        if (wake_runner) {
            results_available_.notify_one();
        }
        if (stopping_) {
            return;
        }
        ++sleeping_;
        // Waits for a wake-up meant for a sleeper, not for a filled queue, so jobs left to the
        // awake workers rouse nobody. The count also keeps each wake-up for a single worker.
        work_available_.wait(lock, [this] { return stopping_ || wakes_pending_ > 0; });
        --sleeping_;
        if (wakes_pending_ > 0) {
            --wakes_pending_;
        }
    }
}

bool WorkerPool::next_chunk(Worker& worker, std::size_t size) {
    const std::lock_guard own(worker.mutex);
    std::move(worker.results.begin(), worker.results.end(), std::back_inserter(results_));
    worker.results.clear();
    if (halted_ || stop_requested() || jobs_.empty()) {
        return false;
    }
    // Leave some for the other workers.
    const std::size_t share = std::max<std::size_t>(jobs_.size() / workers_.size(), 1);
    // With 12 jobs and 4 workers the share is 3, so a worker asking for 8 takes 3. The share is at
    // least 1 and never more than the queue holds.
    const auto end = jobs_.begin() + static_cast<std::ptrdiff_t>(std::min(size, share));
    worker.chunk.insert(worker.chunk.end(), jobs_.begin(), end);
    jobs_.erase(jobs_.begin(), end);
    return true;
}

WorkerPool::ChunkRun WorkerPool::run_chunk(Worker& worker) {
    ChunkRun run;
    std::unique_lock own(worker.mutex);
    // Checked anew before each test, as the runner may have emptied the chunk while the mutex was
    // free. worker.halted mirrors halted_, so this needs no pool mutex.
    while (!worker.chunk.empty() && !worker.halted && !stop_requested()) {
        const Job job = worker.chunk.front();
        worker.chunk.pop_front();
        const Clock::time_point began = Clock::now();
        worker.current = job.test;
        worker.began = began;
        own.unlock();

        TestResult result = execute_test(*job.test, capture_, job.thread_number);
        const Clock::time_point ended = Clock::now();
        const bool failed = is_failure(result.outcome);

        own.lock();
        worker.current = nullptr;
        worker.results.push_back(Done{ended, Finished{job.index, std::move(result)}});
        run.all_short = run.all_short && ended - began < kShortTest;
        if (worker.named) {
            // No other thread names this one while it is in no test.
            worker.named = false;
            own.unlock();
            pthread_setname_np(pthread_self(), worker.own_name.data());
            own.lock();
        }
        if (failed) {
            run.failed = true;
            if (fail_fast_) {
                break;
            }
        }
    }
    return run;
}

// Locks every worker's mutex in turn, so the caller must hold none of them. Workers started later
// are stopped by halted_ in next_chunk().
void WorkerPool::halt() {
    halted_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        const std::lock_guard own(worker->mutex);
        worker->halted = true;
    }
}

std::optional<TestLauncher::Clock::time_point> WorkerPool::look_at_workers(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    const auto look_again_at = [&next](Clock::time_point when) {
        if (!next || when < *next) {
            next = when;
        }
    };
    bool sent_back = false;
    std::size_t in_long_tests = 0;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        const std::lock_guard own(worker->mutex);
        if (worker->current == nullptr) {
            if (!worker->chunk.empty()) {
                // Between two tests: the next one may begin at any moment, so it cannot have run
                // long before this time.
                look_again_at(now + kNameThreadsAfter);
            }
            continue;
        }
        if (worker->named) {
            ++in_long_tests;
            continue;
        }
        if (now - worker->began < kNameThreadsAfter) {
            look_again_at(worker->began + kNameThreadsAfter);
            continue;
        }
        ++in_long_tests;
        worker->named = true;
        // The worker needs its own mutex to leave the test, so while it is held here the thread
        // still exists and is still in this test.
        name_thread(worker->thread.native_handle(), worker->current->name);
        if (!worker->chunk.empty()) {
            // They were taken from the front and go back there: chunk 4, 5 before queue 7, 8 gives
            // 4, 5, 7, 8.
            jobs_.insert(jobs_.begin(), worker->chunk.begin(), worker->chunk.end());
            worker->chunk.clear();
            sent_back = true;
        }
        // Results of earlier tests in the chunk would otherwise wait until the long test ends.
        // They make the pile non-empty, so the runner's next wait returns at once.
        std::move(worker->results.begin(), worker->results.end(), std::back_inserter(results_));
        worker->results.clear();
    }
    // A worker that is in no long test may begin a queued one unseen.
    if (!jobs_.empty() && in_long_tests < workers_.size()) {
        look_again_at(now + kNameThreadsAfter);
    }
    if (sent_back) {
        // Done after the loop, since starting a worker appends to workers_ and would invalidate
        // the iteration.
        provide_workers(jobs_.size());
    }
    return next;
}

void WorkerPool::take_pile(std::vector<Finished>& finished) {
    outstanding_ -= results_.size();
    const auto by_end = [](const Done& a, const Done& b) { return a.ended < b.ended; };
    // Each worker hands over its results in order, but the piles of several may interleave: ends
    // at 5 and 9 from one, then 7 from another, become 5, 7, 9.
    if (!std::is_sorted(results_.begin(), results_.end(), by_end)) {
        std::stable_sort(results_.begin(), results_.end(), by_end);
    }
    for (Done& done : results_) {
        finished.push_back(std::move(done.finished));
    }
    results_.clear();
}

void WorkerPool::take_finished(std::vector<Finished>& finished) {
    const std::lock_guard lock(mutex_);
    publish();
    take_pile(finished);
}

void WorkerPool::wait_finished(std::optional<Clock::time_point> deadline,
                               std::vector<Finished>& finished,
                               const std::function<void()>& before_sleeping) {
    std::unique_lock lock(mutex_);
    publish();
    const auto ready = [this] { return !results_.empty() || woken_; };
    if (!ready()) {
        lock.unlock();
        // Called without the mutex, so workers can hand in results meanwhile; ready() is checked
        // again before any sleep.
        before_sleeping();
        lock.lock();
        // Tests still queued after the hand-over moment get workers of their
        // own: the awake ones may be in tests that wait for each other.
        if (!results_available_.wait_until(lock, Clock::now() + kHandOverTime, ready) &&
            !jobs_.empty()) {
            provide_workers(jobs_.size());
        }
        while (!ready()) {
            const Clock::time_point now = Clock::now();
            if (deadline && now >= *deadline) {
                break;
            }
            std::optional<Clock::time_point> until = look_at_workers(now);
            if (deadline && (!until || *deadline < *until)) {
                until = deadline;
            }
            if (until) {
                results_available_.wait_until(lock, *until, ready);
            } else {
                results_available_.wait(lock, ready);
            }
        }
    }
    // One wake() ends one wait, even if it came before the wait began. After a deadline the pile
    // may be empty, and nothing is added to finished.
    woken_ = false;
    take_pile(finished);
}

void WorkerPool::cancel_queued(std::vector<std::size_t>& cancelled) {
    const std::lock_guard lock(mutex_);
    // Staged jobs must be in the queue to be cancelled with it. Any worker this rouses stays
    // blocked on mutex_ until the queue is empty. Tests already begun have left their chunk and
    // are not cancelled.
    publish();
    const auto cancel = [&](std::deque<Job>& queue) {
        for (const Job& job : queue) {
            cancelled.push_back(job.index);
        }
        outstanding_ -= queue.size();
        queue.clear();
    };
    cancel(jobs_);
    for (const std::unique_ptr<Worker>& worker : workers_) {
        const std::lock_guard own(worker->mutex);
        cancel(worker->chunk);
    }
}

void WorkerPool::wake() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so the change cannot fall between the runner's check and its sleep,
        // where the notification would be lost.
        woken_ = true;
    }
    results_available_.notify_one();
}

}  // namespace vctest
