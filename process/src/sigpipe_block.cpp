/*
 * Blocks SIGPIPE in the calling thread while the object lives; a raised one stays pending and must
 * be taken back before the destructor restores the mask.
 */
#include "vc_process/sigpipe_block.hpp"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace vc_process {

SigpipeBlock::SigpipeBlock() noexcept {
    sigemptyset(&pipe_signal_);
    sigaddset(&pipe_signal_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal_, &previous_mask_);
}

SigpipeBlock::~SigpipeBlock() noexcept { pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr); }

void SigpipeBlock::take_back_raised_signal() noexcept {
    // A zero timeout polls: with no signal pending the call returns at once.
    const timespec no_wait{};
    while (sigtimedwait(&pipe_signal_, nullptr, &no_wait) < 0 && errno == EINTR) {}
}

}  // namespace vc_process
