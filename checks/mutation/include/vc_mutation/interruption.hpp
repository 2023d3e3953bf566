#pragma once

#include <stdexcept>

#include <sys/types.h>

namespace vc_mutation {

// Thrown once SIGINT or SIGTERM has arrived, so the driver unwinds: the mutated file is
// put back and the work directory removed on the way out.
class Interrupted : public std::runtime_error {
  public:
    explicit Interrupted(int signal);
    [[nodiscard]] int signal() const noexcept { return signal_; }

  private:
    int signal_;
};

// While it lives, SIGINT and SIGTERM are caught: the signal is noted and the watched
// child's process group killed at once. The dispositions before it come back after it.
class InterruptionHandlers {
  public:
    InterruptionHandlers();
    InterruptionHandlers(const InterruptionHandlers&) = delete;
    InterruptionHandlers& operator=(const InterruptionHandlers&) = delete;
    ~InterruptionHandlers();
};

// The signal that arrived, or 0.
[[nodiscard]] int received_signal() noexcept;
// Throws Interrupted when a signal has arrived.
void throw_if_interrupted();

// While it lives, a signal kills the process group `leader` leads (with SIGKILL); one
// that arrived before is acted on as it starts.
class WatchedChild {
  public:
    explicit WatchedChild(pid_t leader) noexcept;
    WatchedChild(const WatchedChild&) = delete;
    WatchedChild& operator=(const WatchedChild&) = delete;
    ~WatchedChild();
};

}  // namespace vc_mutation
