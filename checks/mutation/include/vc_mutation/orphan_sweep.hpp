#pragma once

#include <chrono>

namespace vc_mutation {

// Makes this process the reaper of its descendants' orphans (PR_SET_CHILD_SUBREAPER):
// what a killed child leaves running, such as the compilers a build tool starts in
// process groups of their own, is re-parented here instead of to init. Throws
// std::system_error when the kernel refuses.
void adopt_orphans();

// Kills (SIGKILL) and reaps every child this process has, adopted orphans included,
// until none is left or `limit` has passed. Only for when no ChildProcess is alive: it
// reaps whatever child it finds.
void end_orphans(std::chrono::milliseconds limit) noexcept;

}  // namespace vc_mutation
