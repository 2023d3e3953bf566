/*
 * Counts the cores in the affinity mask of the calling thread.
 */
#include "vc_testkit/cores.hpp"

#include <sched.h>

namespace vc_testkit {

unsigned usable_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0) {
        // Also the answer when the kernel's mask does not fit in cpu_set_t.
        return 1;
    }
    return static_cast<unsigned>(CPU_COUNT(&cores));
}

}  // namespace vc_testkit
