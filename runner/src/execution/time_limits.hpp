#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include <vctest/test_descriptor.hpp>

namespace vctest {

// Execution-time thresholds of one kind of test. The warn time is part of the
// variables' format and validated with it; only the critical time changes an
// outcome (with --ensure-time).
struct TimeThreshold {
    std::chrono::milliseconds warn;
    std::chrono::milliseconds critical;
};

struct TimeLimits {
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold doctest{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    // Unclassified tests share the unit tests' thresholds.
    const TimeThreshold& for_kind(TestKind kind) const;
    bool exceeded(TestKind kind, std::chrono::nanoseconds exec_time) const;
};

// Parses "WARN_MS,CRITICAL_MS" with the warn time not above the critical time.
std::optional<TimeThreshold> parse_time_threshold(std::string_view text);

}  // namespace vctest
