#pragma once

#include <string>
#include <string_view>

#include <vctest/check.hpp>

namespace vctest {

// What a test that stopped on a failed check writes to its standard error:
// thread line with the check's location, the message, then either the hint
// naming VCTEST_BACKTRACE or the stack trace taken at the failure.
std::string stop_report(std::string_view test_name, unsigned thread_number,
                        const TestFailure& failure);

// The same for a body that let any other exception escape; there is no check
// location to name.
std::string stop_report(std::string_view test_name, unsigned thread_number,
                        std::string_view message);

}  // namespace vctest
