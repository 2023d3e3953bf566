#pragma once

#include <vc_process/file_descriptor.hpp>
#include <vc_process/pipe.hpp>

namespace vctest {

// `fd`, or a duplicate of it when its number is 0, 1 or 2: a descriptor the
// runner opens while one of its standard streams is closed must not take
// that stream's place, where the report would be written to it and a
// child's streams would be set up over it. Close-on-exec either way.
vc_process::FileDescriptor above_standard_streams(vc_process::FileDescriptor fd);

// A close-on-exec pipe with both ends above the standard streams.
vc_process::Pipe pipe_above_standard_streams();

}  // namespace vctest
