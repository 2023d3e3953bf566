// A small registry of fake tests with one of every outcome, so the golden
// tests can pin every report format; the golden files pin the tests' lines.

#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <thread>

#include <vctest/check.hpp>
#include <vctest/runner.hpp>

namespace vc_golden {
namespace {

using vctest::TestDescriptor;

// The default argument is evaluated where here() is called, so `where` holds the line of the
// descriptor's .source member. It must stay constexpr, because the constinit descriptors below are
// initialized with its result.
constexpr vctest::SourcePosition here(
    std::string_view name, std::source_location where = std::source_location::current()) {
    // The columns are computed from the name, not taken from `where`: "slow_unit" has 9
    // characters, so its range runs from column 1 to column 10 of one line.
    return vctest::SourcePosition{where.file_name(), where.line(), 1, where.line(),
                                  1 + static_cast<unsigned>(name.size())};
}
// clang-format off
VCTEST_INTEGRATION_TEST(assert_fails) { VCTEST_ASSERT(1 + 1 == 3); }

VCTEST_INTEGRATION_TEST(check_eq_fails) {
    // The quotes inside the second text have to be escaped in a JSON string or a double-quoted XML
    // attribute.
    vctest::check_eq(std::string("left text"), std::string("right \"text\""), "texts must match");
}

VCTEST_INTEGRATION_TEST(check_fails) {
    // The condition is a constant; the -1 is only part of the message.
    vctest::check(false, "value must be positive; got: -1");
}

void expected_failure_any_body() { vctest::fail("failing on purpose"); }
// Mode::any comes with an empty message, so the descriptor names no text for the failure.
constinit const TestDescriptor expected_failure_any{
    .name = "expected_failure_any",
    .source = here("expected_failure_any"),
    .expected_failure = {vctest::ExpectedFailure::Mode::any, {}},
    .body = &expected_failure_any_body,
};

// Returns normally although its descriptor expects a failure; adding a failing check here would
// turn it into the case above.
void expected_failure_not_failing_body() {}
constinit const TestDescriptor expected_failure_not_failing{
    .name = "expected_failure_not_failing",
    .source = here("expected_failure_not_failing"),
    .expected_failure = {vctest::ExpectedFailure::Mode::any, {}},
    .body = &expected_failure_not_failing_body,
};

void expected_failure_wrong_message_body() { vctest::fail("a haystack"); }
// The body does fail, but "needle" does not occur in "a haystack", so the failure is not the one
// asked for.
constinit const TestDescriptor expected_failure_wrong_message{
    .name = "expected_failure_wrong_message",
    .source = here("expected_failure_wrong_message"),
    .expected_failure = {vctest::ExpectedFailure::Mode::with_message, "needle"},
    .body = &expected_failure_wrong_message_body,
};

VCTEST_INTEGRATION_TEST(fails_with_output) {
    // Written before the throwing call, so this test has both output and a failure to report.
    std::cout << "written before the failure\n";
    vctest::fail("stopped after writing");
}

// Ignored tests: run as normal tests with --ignored or --include-ignored.
void ignored_plain_body() { std::cout << "the ignored test ran\n"; }
// constinit makes the compiler reject an initializer that is not constant, so the descriptor is
// complete before any dynamic initialization runs.
constinit const TestDescriptor ignored_plain{
    .name = "ignored_plain",
    .ignored = true,
    .source = here("ignored_plain"),
    .body = &ignored_plain_body,
};

void ignored_with_message_body() { vctest::fail("the ignored test failed"); }
// Differs from ignored_plain in two ways: it gives a reason for being ignored, and its body fails
// once it is run.
constinit const TestDescriptor ignored_with_message{
    .name = "ignored_with_message",
    .ignored = true,
    .ignore_message = "needs a network",
    .source = here("ignored_with_message"),
    .body = &ignored_with_message_body,
};

VCTEST_INTEGRATION_TEST(passes) {}

// Texts that the JSON and JUnit writers must escape or split.
VCTEST_INTEGRATION_TEST(passes_with_output) {
    // "\there" is a tab followed by "here".
    std::cout << "out: \"quoted\" back\\slash tab\there\n";
    // "]]>" would end a CDATA section, \x01 is not a legal XML 1.0 character, and \xff never
    // occurs in UTF-8. A hex escape swallows every hex digit after it, so the space behind \x01
    // must stay.
    std::cerr << "err: ]]> and <?xml ?> and \x01 and \xff\n";
}

VCTEST_INTEGRATION_TEST(require_value_fails) {
    // The optional is empty, so there is no value to hand back.
    vctest::require_value(std::optional<int>{});
}

// sleep_for waits at least the given time, so the test never takes less than 60 ms.
void slow_unit_body() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
constinit const TestDescriptor slow_unit{
    .name = "slow_unit",
    .source = here("slow_unit"),
    .kind = vctest::TestKind::unit,
    .body = &slow_unit_body,
};

// An int has no what(), so no message can be read from it, unlike the std::runtime_error below.
VCTEST_INTEGRATION_TEST(throws_int) { throw 42; }

VCTEST_INTEGRATION_TEST(throws_runtime_error) { throw std::runtime_error("disk on fire"); }

// The entries are in name order. Keep the size in step with the list: too many entries do not
// compile, but too few leave null pointers at the end.
const std::array<const TestDescriptor*, 15> registry{
    &assert_fails_descriptor,
    &check_eq_fails_descriptor,
    &check_fails_descriptor,
    &expected_failure_any,
    &expected_failure_not_failing,
    &expected_failure_wrong_message,
    &fails_with_output_descriptor,
    &ignored_plain,
    &ignored_with_message,
    &passes_descriptor,
    &passes_with_output_descriptor,
    &require_value_fails_descriptor,
    &slow_unit,
    &throws_int_descriptor,
    &throws_runtime_error_descriptor,
};
// clang-format on

}  // namespace
}  // namespace vc_golden

int main(int argc, char** argv) { return vctest::run_main(argc, argv, vc_golden::registry); }
