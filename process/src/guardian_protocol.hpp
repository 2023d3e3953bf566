#pragma once

#include <sys/types.h>

namespace vc_process {

// What the guardian (process/guardian/guardian.cpp) and the process that
// started it say to each other over the stream socket between them.
//
// The guardian's command line: CONTROL GROUP EXECUTABLE ARGV0 [ARGS...]
// CONTROL is its end of the socket; GROUP is 0 for a child that leads a
// group of its own, or the group the child joins.

// Sent once the child has started, or could not start (`error` is then its
// errno and `pid` 0).
struct GuardianStart {
    int error;
    pid_t pid;
};

// Sent when the child has ended. The guardian keeps it unreaped, so its pid
// and group stay its own, until the other end shuts down its side (or
// closes, or dies): then it kills everything the child left, reaps it all
// and exits as the child did.
inline constexpr char kGuardianChildEnded = 'E';

}  // namespace vc_process
