/*
 * Writes the selected tests for listing, either as plain lines or as JSON discovery events.
 * write_list chooses the form, and write_discovery produces the JSON one through JsonLine. Tests
 * come out in the order of the span, and none of them is run.
 */
#include "reports/list_output.hpp"

#include <algorithm>

#include "reports/json_line.hpp"

namespace vctest {
namespace {

// Adds an "s" unless the count is exactly 1: "1 test", "2 tests", "0 benchmarks".
std::string counted(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// Writes an opening suite line, one line per test and a closing line with the totals, so an empty
// selection still gives two lines.
void write_discovery(std::ostream& out, std::span<const SelectedTest> tests) {
    out << JsonLine().text("type", "suite").text("event", "discovery").str();
    for (const SelectedTest& selected : tests) {
        const TestDescriptor& test = *selected.test;
        out << JsonLine()
                   .text("type", "test")
                   .text("event", "discovered")
                   .text("name", test.name)
                   .boolean("ignore", test.ignored)
                   .text("ignore_message", test.ignore_message.value_or(""))
                   .text("source_path", test.source.file)
                   .number("start_line", test.source.start_line)
                   .number("start_col", test.source.start_column)
                   .number("end_line", test.source.end_line)
                   .number("end_col", test.source.end_column)
                   .str();
    }
    // Ignored tests are part of the total, not in addition to it: 5 tests of which 2 are ignored
    // give total 5 and ignored 2.
    const auto ignored = static_cast<std::size_t>(
        std::count_if(tests.begin(), tests.end(),
                      [](const SelectedTest& selected) { return selected.test->ignored; }));
    out << JsonLine()
               .text("type", "suite")
               .text("event", "completed")
               .number("tests", tests.size())
               .number("benchmarks", 0)
               .number("total", tests.size())
               .number("ignored", ignored)
               .str();
}

}  // namespace

void write_list(std::ostream& out, std::span<const SelectedTest> tests, ReportFormat format) {
    if (format == ReportFormat::json) {
        write_discovery(out, tests);
        return;
    }
    for (const SelectedTest& selected : tests) {
        out << selected.test->name << ": test\n";
    }
    // Terse output ends after the names; every format other than json and terse goes on to the
    // count line.
    if (format == ReportFormat::terse) {
        return;
    }
    // The blank line separates names from counts, so an empty list prints just "0 tests, 0
    // benchmarks".
    if (!tests.empty()) {
        out << '\n';
    }
    out << counted(tests.size(), "test") << ", " << counted(0, "benchmark") << '\n';
}

}  // namespace vctest
