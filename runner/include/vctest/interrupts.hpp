#pragma once

#include <sys/types.h>

namespace vctest {

// Marks the process group led by `leader` (a child the running test started
// in a group of its own) for the length of one scope: when the run is
// interrupted (SIGINT, SIGTERM or SIGHUP), the runner kills the group at
// once, so the test stops waiting for it and goes through its teardown. A
// group marked after the interrupt is killed as it is marked. Marks beyond
// the registry's room (1024 at once) are not kept.
class InterruptibleChildGroup {
  public:
    explicit InterruptibleChildGroup(pid_t leader) noexcept;
    InterruptibleChildGroup(const InterruptibleChildGroup&) = delete;
    InterruptibleChildGroup& operator=(const InterruptibleChildGroup&) = delete;
    ~InterruptibleChildGroup();

  private:
    int slot_;
};

}  // namespace vctest
