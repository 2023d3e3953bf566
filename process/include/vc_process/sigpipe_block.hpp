#pragma once

#include <signal.h>

namespace vc_process {

// Blocks SIGPIPE on the calling thread for one scope: a write to a pipe whose
// reader has gone fails with EPIPE instead of ending the process. After such a
// write, take_back_raised_signal() discards the signal it raised, so restoring
// the thread's mask never delivers it.
class SigpipeBlock {
  public:
    SigpipeBlock() noexcept;
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    ~SigpipeBlock() noexcept;

    void take_back_raised_signal() noexcept;

  private:
    sigset_t pipe_signal_;
    sigset_t previous_mask_;
};

}  // namespace vc_process
