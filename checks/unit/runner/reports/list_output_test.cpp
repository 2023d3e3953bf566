/*
 * Checks the pretty, terse and JSON forms of a test list. The exact-text cases pass fake
 * descriptors through listed, which gives write_list a string stream and returns what it wrote.
 * The last case declares a test with the real macro and parses the JSON lines, to see that the
 * recorded position is that of the test's name.
 */
#include "reports/list_output.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_tests.hpp"

namespace vctest {
namespace {

using testing::fake_test;

TestDescriptor ignored_with_message() {
    // The quotes in the name show that pretty and terse print it as it is, while JSON has to
    // escape it.
    TestDescriptor test = fake_test("gamma \"quoted\"");
    test.ignored = true;
    test.ignore_message = "slow";
    return test;
}

// The list entries hold pointers to these descriptors, so they live at namespace scope.
const TestDescriptor alpha = fake_test("alpha");
const TestDescriptor gamma = ignored_with_message();

std::string listed(std::vector<SelectedTest> tests, ReportFormat format) {
    std::ostringstream out;
    write_list(out, tests, format);
    return out.str();
}

TEST(ListOutput, PrettyAddsTheCountLine) {
    EXPECT_EQ(listed({{&alpha, false}, {&gamma, true}}, ReportFormat::pretty),
              "alpha: test\ngamma \"quoted\": test\n\n2 tests, 0 benchmarks\n");
    EXPECT_EQ(listed({{&alpha, false}}, ReportFormat::pretty),
              "alpha: test\n\n1 test, 0 benchmarks\n");
    // An empty list drops the blank line that otherwise stands before the count.
    EXPECT_EQ(listed({}, ReportFormat::pretty), "0 tests, 0 benchmarks\n");
}

TEST(ListOutput, TerseListsNamesOnly) {
    EXPECT_EQ(listed({{&alpha, false}, {&gamma, true}}, ReportFormat::terse),
              "alpha: test\ngamma \"quoted\": test\n");
    EXPECT_EQ(listed({}, ReportFormat::terse), "");
}

TEST(ListOutput, JsonDiscoveryEvents) {
    // The end column is the start column plus the length of the unescaped name: 4 + 5 = 9 for
    // alpha, and 4 + 14 = 18 for gamma with its quoted word.
    EXPECT_EQ(
        listed({{&alpha, false}, {&gamma, true}}, ReportFormat::json),
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"alpha\", \"ignore\": false, "
        "\"ignore_message\": \"\", \"source_path\": \"checks/unit/runner/fake.cpp\", "
        "\"start_line\": 1, "
        "\"start_col\": 4, \"end_line\": 1, \"end_col\": 9 }\n"
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"gamma \\\"quoted\\\"\", "
        "\"ignore\": true, "
        "\"ignore_message\": \"slow\", \"source_path\": \"checks/unit/runner/fake.cpp\", "
        "\"start_line\": "
        "1, "
        "\"start_col\": 4, \"end_line\": 1, \"end_col\": 18 }\n"
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 0, "
        "\"total\": 2, "
        "\"ignored\": 1 }\n");
}

// The declaration must stay on the very next line; anything put between the two makes the line
// checks below fail.
constexpr unsigned kPositionedLine = __LINE__ + 1;
VCTEST_INTEGRATION_TEST(positioned_test) {}

TEST(ListOutput, DiscoveryGivesTheNamesPositionInTheSource) {
    std::istringstream lines(listed({{&positioned_test_descriptor, false}}, ReportFormat::json));
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(lines, line)) {
        events.push_back(nlohmann::json::parse(line));
    }
    // The test's event stands between the discovery and completed events, at index 1. The
    // assertion ends the test before a shorter list could be indexed.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].at("source_path"), "checks/unit/runner/reports/list_output_test.cpp");
    EXPECT_EQ(events[1].at("start_line"), kPositionedLine);
    EXPECT_EQ(events[1].at("end_line"), kPositionedLine);
    // The macro's name and its opening bracket take 24 characters, so the test's name starts at
    // column 25, counting from 1. The end column is one past the name's last character.
    EXPECT_EQ(events[1].at("start_col"), 25);
    EXPECT_EQ(events[1].at("end_col"), 25 + std::string_view("positioned_test").size());
}

}  // namespace
}  // namespace vctest
