#pragma once

#include "vc_process/file_descriptor.hpp"

namespace vc_process {

// Both ends of a pipe, opened close-on-exec, so a child gets only the ends it
// is handed explicitly.
struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;

    // Throws std::system_error "cannot create pipe".
    static Pipe create();
};

}  // namespace vc_process
