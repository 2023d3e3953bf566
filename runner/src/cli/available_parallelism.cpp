/*
 * Works out the default number of tests to run at once from two limits the kernel sets on this
 * process. available_parallelism counts the CPUs of the affinity mask and lowers that to the
 * tightest cgroup quota. For the quota, own_cgroup gives the level where the walk up to the root
 * starts, and cpus_of_quota reads each level's cpu.max text. A file that cannot be opened or
 * understood counts as no limit, never as an error.
 */
#include "cli/available_parallelism.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <sched.h>

#include "kernel/number_parsing.hpp"

namespace vctest {
namespace {

constexpr std::string_view kCgroupRoot = "/sys/fs/cgroup";

std::size_t cpus_in_affinity_mask() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // Pid 0 means the calling thread. The call fails when the kernel's mask is larger than
    // cpu_set_t; hardware_concurrency may then return 0, which available_parallelism handles.
    if (::sched_getaffinity(0, sizeof(mask), &mask) != 0) {
        return std::thread::hardware_concurrency();
    }
    return static_cast<std::size_t>(CPU_COUNT(&mask));
}

std::optional<std::string> file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cgroup v2 path of this process ("0::<path>" in /proc/self/cgroup).
std::optional<std::filesystem::path> own_cgroup() {
    const std::optional<std::string> text = file_text("/proc/self/cgroup");
    if (!text) {
        return std::nullopt;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("0::/")) {
            // The path must be relative, since joining an absolute one to kCgroupRoot would
            // replace the root. "0::/a/b" gives "a/b", and "0::/" gives an empty path.
            return std::filesystem::path(line.substr(3)).relative_path();
        }
    }
    return std::nullopt;
}

// The smallest quota of the cgroup and those above it: each limits all below.
std::optional<std::size_t> cgroup_cpu_limit() {
    const std::optional<std::filesystem::path> cgroup = own_cgroup();
    if (!cgroup) {
        return std::nullopt;
    }
    std::optional<std::size_t> limit;
    std::filesystem::path level = *cgroup;
    for (;;) {
        const std::filesystem::path directory = std::filesystem::path(kCgroupRoot) / level;
        if (const auto text = file_text(directory / "cpu.max")) {
            if (const auto cpus = cpus_of_quota(*text); cpus && (!limit || *cpus < *limit)) {
                limit = cpus;
            }
        }
        // The empty level is the root directory, read before the loop ends: "a/b", then "a", then
        // "".
        if (level.empty()) {
            return limit;
        }
        level = level.parent_path();
    }
}

}  // namespace

std::optional<std::size_t> cpus_of_quota(std::string_view cpu_max) {
    while (!cpu_max.empty() && (cpu_max.back() == '\n' || cpu_max.back() == ' ')) {
        cpu_max.remove_suffix(1);
    }
    const std::size_t blank = cpu_max.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const ParsedUnsigned quota = parse_unsigned(cpu_max.substr(0, blank));
    const ParsedUnsigned period = parse_unsigned(cpu_max.substr(blank + 1));
    if (!quota.value || !period.value || *period.value == 0) {
        return std::nullopt;
    }
    // Rounds up without a sum that could overflow: "150000 100000" gives 1 + 1 = 2.
    const std::uint64_t cpus = *quota.value / *period.value + (*quota.value % *period.value != 0);
    return static_cast<std::size_t>(std::max<std::uint64_t>(cpus, 1));
}

std::size_t available_parallelism() {
    std::size_t cpus = cpus_in_affinity_mask();
    if (const std::optional<std::size_t> quota = cgroup_cpu_limit()) {
        cpus = cpus == 0 ? *quota : std::min(cpus, *quota);
    }
    return std::max<std::size_t>(cpus, 1);
}

}  // namespace vctest
