/*
 * Keeps descriptors out of the numbers 0 to 2 by duplicating those that landed there, one pipe end
 * at a time.
 */
#include "execution/high_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <vc_process/errno_error.hpp>

namespace vctest {

vc_process::FileDescriptor above_standard_streams(vc_process::FileDescriptor fd) {
    if (fd.get() > STDERR_FILENO) {
        return fd;
    }
    // Takes the lowest free number from 3 up and sets close-on-exec in the same call, leaving no
    // gap for another thread's fork and exec.
    const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
        vc_process::throw_errno("cannot move a descriptor above the standard streams");
    }
    return vc_process::FileDescriptor(moved);
}

vc_process::Pipe pipe_above_standard_streams() {
    vc_process::Pipe pipe = vc_process::Pipe::create();
    pipe.read_end = above_standard_streams(std::move(pipe.read_end));
    pipe.write_end = above_standard_streams(std::move(pipe.write_end));
    return pipe;
}

}  // namespace vctest
