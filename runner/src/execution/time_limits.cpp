/*
 * Chooses the time thresholds for a kind of test, checks a run time against the critical one, and
 * reads a threshold pair from text.
 */
#include "execution/time_limits.hpp"

#include "kernel/number_parsing.hpp"

namespace vctest {

const TimeThreshold& TimeLimits::for_kind(TestKind kind) const {
    switch (kind) {
        case TestKind::integration:
            return integration;
        case TestKind::doctest:
            return doctest;
        case TestKind::unit:
        case TestKind::unclassified:
            break;
    }
    return unit;
}

bool TimeLimits::exceeded(TestKind kind, std::chrono::nanoseconds exec_time) const {
    // Compared in milliseconds: a critical time near the top of the accepted
    // range has no nanosecond count.
    const std::chrono::milliseconds critical = for_kind(kind).critical;
    // A run of 100.4 ms against a limit of 100 ms floors to 100, a tie, and the finer comparison
    // makes it exceeded; exactly 100 ms is not. That comparison runs only on a tie, where the
    // critical time is small enough to count in nanoseconds.
    const auto whole = std::chrono::floor<std::chrono::milliseconds>(exec_time);
    return whole > critical || (whole == critical && exec_time > critical);
}

std::optional<TimeThreshold> parse_time_threshold(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto warn = parse_unsigned(text.substr(0, comma));
    const auto critical = parse_unsigned(text.substr(comma + 1));
    if (!warn.value || !critical.value || *warn.value > *critical.value) {
        return std::nullopt;
    }
    using Rep = std::chrono::milliseconds::rep;
    // Bounding the critical time bounds the warn time too, already known to be no larger; beyond
    // this the signed casts below could turn negative.
    const auto max = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
    if (*critical.value > max) {
        return std::nullopt;
    }
    return TimeThreshold{std::chrono::milliseconds(static_cast<Rep>(*warn.value)),
                         std::chrono::milliseconds(static_cast<Rep>(*critical.value))};
}

}  // namespace vctest
