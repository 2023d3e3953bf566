#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace vc_process {

// One step of setting up the child's descriptors, in the order of
// posix_spawn's file actions.
struct DescriptorStep {
    enum class Kind { duplicate, close, open };
    Kind kind;
    int fd;      // the source of a duplicate
    int target;  // the child's descriptor
    const char* path = nullptr;
    int flags = 0;
};

struct ForkedStart {
    const char* executable;
    char* const* argv;
    char* const* envp;
    const std::vector<DescriptorStep>& steps;
    const char* working_directory;  // nullptr: this process's
    bool own_process_group;
};

// The lowest number above every descriptor the steps give the child.
int above_targets(const std::vector<DescriptorStep>& steps);

// Starts the program in a forked child that asks the kernel to kill it
// (PR_SET_PDEATHSIG) when the calling thread ends, so not even a SIGKILL of
// this process leaves it behind; signals unblocked and at their defaults.
// Between fork and exec the child only makes system calls. Throws
// std::system_error "cannot start <name>" with the child's errno.
pid_t start_forked(const ForkedStart& start, const std::string& name);

}  // namespace vc_process
