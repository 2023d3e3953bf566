/*
 * Creates both ends of a pipe already marked close-on-exec, leaving no moment when another
 * thread's exec could inherit them.
 */
#include "vc_process/pipe.hpp"

#include <array>

#include <fcntl.h>
#include <unistd.h>

#include "vc_process/errno_error.hpp"

namespace vc_process {

Pipe Pipe::create() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw_errno("cannot create pipe");
    }
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

}  // namespace vc_process
