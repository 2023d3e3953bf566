/*
 * Checks that available_parallelism() respects the calling thread's CPU affinity and that
 * cpus_of_quota() turns a quota text into a number of CPUs. The affinity cases narrow the mask of
 * a fresh thread and ask for the count there. The quota cases work on text alone.
 */
#include "cli/available_parallelism.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

namespace vctest {
namespace {

struct AffinityCase {
    const char* name;
    std::size_t cpus;
};

// GoogleTest finds this overload by the argument's namespace and shows the case's name in place of
// its raw bytes.
void PrintTo(const AffinityCase& row, std::ostream* out) { *out << row.name; }

// The first `count` CPUs of this thread's mask, or fewer when it has fewer.
std::optional<cpu_set_t> first_cpus(std::size_t count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return std::nullopt;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    std::size_t taken = 0;
    // Picks from the allowed CPUs, since CPU 0 may not be among them: from {2, 5, 7} a count of 2
    // takes {2, 5}.
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    // A partial set is not returned: one allowed CPU and a count of 2 give nullopt, which makes
    // the test skip.
    if (taken < count) {
        return std::nullopt;
    }
    return chosen;
}

class AffinityMask : public ::testing::TestWithParam<AffinityCase> {};

// The mask is set on a thread of its own (a mask belongs to one thread), so
// the rest of this process keeps its CPUs.
TEST_P(AffinityMask, BoundsTheParallelism) {
    const std::optional<cpu_set_t> mask = first_cpus(GetParam().cpus);
    if (!mask) {
        GTEST_SKIP() << "fewer CPUs allowed than the case needs";
    }
    bool set = false;
    std::size_t seen = 0;
    std::thread child([&] {
        // Pid 0 means the calling thread, so the count must be taken in this same thread. Both
        // results are read only after join(), which rules out a data race.
        set = ::sched_setaffinity(0, sizeof(*mask), &*mask) == 0;
        seen = available_parallelism();
    });
    child.join();
    ASSERT_TRUE(set);
    // A cgroup quota may allow fewer still, never more.
    EXPECT_LE(seen, GetParam().cpus);
    EXPECT_GE(seen, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cpus, AffinityMask,
                         ::testing::Values(AffinityCase{"one_cpu", 1}, AffinityCase{"two_cpus", 2}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

struct QuotaCase {
    const char* name;
    const char* cpu_max;
    std::optional<std::size_t> cpus;
};

void PrintTo(const QuotaCase& row, std::ostream* out) { *out << row.name; }

class CpuQuota : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(CpuQuota, AllowsItsCpusRoundedUp) {
    // Each text holds a quota and a period: 150000 / 100000 is 1.5 and gives 2, while 50000 /
    // 100000 is 0.5 and gives 1. Without a limit, with a zero period or with malformed text the
    // result is nullopt.
    EXPECT_EQ(cpus_of_quota(GetParam().cpu_max), GetParam().cpus);
}

INSTANTIATE_TEST_SUITE_P(Texts, CpuQuota,
                         ::testing::Values(QuotaCase{"no_quota", "max 100000\n", std::nullopt},
                                           QuotaCase{"two_cpus", "200000 100000\n", 2},
                                           QuotaCase{"part_of_a_cpu_is_one", "50000 100000\n", 1},
                                           QuotaCase{"one_and_a_half_is_two", "150000 100000\n", 2},
                                           QuotaCase{"zero_period", "100000 0\n", std::nullopt},
                                           QuotaCase{"one_field", "100000\n", std::nullopt},
                                           QuotaCase{"not_numbers", "a b\n", std::nullopt}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vctest
