#pragma once

#include <string>

namespace vctest {

// Adds `text` to what the running test shows when it fails: the runner writes
// every text the test added, in the order added, right after the test's stop
// report, and drops them when the test passes. Call it from the test's own
// thread; outside a test that the runner runs it does nothing.
void add_failure_context(std::string text);

}  // namespace vctest
