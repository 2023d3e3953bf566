#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vctest {

// How many tests this process can run at once: the CPUs of its affinity
// mask (sched_getaffinity), no more than the CPU quota of its cgroup (v2,
// the cgroup's cpu.max and those of the cgroups above it) allows, at least 1.
std::size_t available_parallelism();

// The CPUs a cpu.max text ("<quota> <period>") allows, rounded up; nothing
// for "max <period>" (no quota) or a text that is not of that form.
std::optional<std::size_t> cpus_of_quota(std::string_view cpu_max);

}  // namespace vctest
