/*
 * Checks that gtest prints hook outcomes and enqueue results as their bare names, and a value
 * without a name as its type and number.
 */
#include "support/enum_printers.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(EnumPrinters, HookOutcomesReadAsTheirNames) {
    const std::pair<HookOutcome, std::string> rows[] = {
        {HookOutcome::skipped, "skipped"},
        {HookOutcome::first_install, "first_install"},
        {HookOutcome::unchanged, "unchanged"},
        {HookOutcome::emitted, "emitted"},
        {HookOutcome::already_queued, "already_queued"},
        {HookOutcome::failed, "failed"},
    };
    for (const auto& [outcome, name] : rows) {
        EXPECT_EQ(::testing::PrintToString(outcome), name);
    }
    // An enum can hold a number that no enumerator has, and a failure message must still show it:
    // 42 reads as HookOutcome(42), not as an empty or wrong name.
    EXPECT_EQ(::testing::PrintToString(static_cast<HookOutcome>(42)), "HookOutcome(42)");
}

TEST(EnumPrinters, EnqueueResultsReadAsTheirNames) {
    EXPECT_EQ(::testing::PrintToString(EnqueueResult::queued), "queued");
    EXPECT_EQ(::testing::PrintToString(EnqueueResult::already_queued), "already_queued");
    EXPECT_EQ(::testing::PrintToString(static_cast<EnqueueResult>(7)), "EnqueueResult(7)");
}

}  // namespace
}  // namespace vesk
