// Runs the golden table's command lines and compares standard output,
// standard error, exit status (and the log, where asked) with the expected
// files; with --regenerate it rewrites those files instead.
//
// golden_check --table FILE --expected-dir DIR --program NAME=PATH...
//              [--substitute KEY=VALUE...] [--workdir DIR] [--xmllint PATH]
//              (--case NAME | --all) [--regenerate]
// golden_check --help

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <vc_common/temporary_directory.hpp>
#include <vc_process/environment.hpp>
#include <vc_testkit/child_run.hpp>
#include <vc_testkit/command_line.hpp>
#include <vc_testkit/file_io.hpp>

#include "case_table.hpp"
#include "masking.hpp"

namespace vc_golden {
namespace {

namespace fs = std::filesystem;

// What the command line asked for. An empty only_case means every case of the table, so the --all
// flag itself is not kept here.
struct DriverOptions {
    fs::path table;
    fs::path expected_dir;
    std::map<std::string, std::string> programs;
    std::map<std::string, std::string> substitutions;
    std::optional<std::string> workdir;
    std::string xmllint = "xmllint";
    std::optional<std::string> only_case;
    bool regenerate = false;
};

// Every entry must contain '='. Without one, find returns npos, npos + 1 wraps to 0, and the whole
// entry would become both name and value; the check attached to both options runs before this. The
// first '=' separates, so a value may hold more of them. emplace keeps the first value when a name
// is repeated.
std::map<std::string, std::string> by_name(const std::vector<std::string>& entries) {
    std::map<std::string, std::string> values;
    for (const std::string& entry : entries) {
        const auto equals = entry.find('=');
        values.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return values;
}

// The options, or the status to exit with at once (after --help or a bad command line).
std::variant<DriverOptions, int> parse_driver_options(int argc, char** argv) {
    CLI::App app{
        "Runs the golden table's command lines and compares their outputs with the "
        "expected files",
        "golden_check"};
    DriverOptions options;
    std::vector<std::string> programs;
    std::vector<std::string> substitutions;
    bool all = false;
    app.add_option("--table", options.table, "the table of cases")->required();
    app.add_option("--expected-dir", options.expected_dir, "the expected files")->required();
    app.add_option("--program", programs, "a program of the table and its executable")
        ->check(vc_testkit::name_value());
    app.add_option("--substitute", substitutions, "@KEY@ in the table stands for VALUE")
        ->check(vc_testkit::name_value());
    app.add_option("--workdir", options.workdir, "where the cases run");
    app.add_option("--xmllint", options.xmllint, "xmllint, to check JUnit reports")
        ->capture_default_str();
    // Excluding --all from --case means the test further down only has to catch the command line
    // that gives neither.
    CLI::Option* all_cases = app.add_flag("--all", all, "every case of the table");
    app.add_option("--case", options.only_case, "the one case to run")->excludes(all_cases);
    app.add_flag("--regenerate", options.regenerate, "rewrite the expected files instead");
    if (const std::optional<int> status = vc_testkit::parse_command_line(app, argc, argv)) {
        return *status;
    }
    if (!all && !options.only_case) {
        std::cerr << "golden_check: --case NAME or --all is required\n";
        return 2;
    }
    options.programs = by_name(programs);
    options.substitutions = by_name(substitutions);
    return options;
}

// Problems found in one case; empty when it passed.
using Problems = std::vector<std::string>;

// Far beyond any row's run, even under a sanitizer on a loaded machine.
constexpr std::chrono::seconds kRunLimit{120};

// Runs `command` with standard input from /dev/null and standard error (and
// standard output, unless the command closes it) read to the end; a run past
// the limit is killed.
vc_process::Communication run_program(vc_process::Command command) {
    command.input = vc_process::ChildStream::file("/dev/null");
    if (command.output.kind() != vc_process::ChildStream::Kind::closed) {
        command.output = vc_process::ChildStream::pipe();
    }
    command.errors = vc_process::ChildStream::pipe();
    return vc_testkit::run_child(command, kRunLimit).communication;
}

// xmllint gets the inherited environment unchanged, unlike the cases. Its exit status is not
// judged here; that is left to the caller.
vc_process::Communication run_xmllint(const std::string& xmllint,
                                      std::vector<std::string> arguments) {
    return run_program({.executable = xmllint,
                        .arguments = std::move(arguments),
                        .program_name = "xmllint",
                        .environment = vc_process::Environment::inherited().entries()});
}

// Each line must be a JSON object by itself, so a blank line counts as a parse error. A bad line
// is recorded and the loop goes on, so one run reports them all. Empty output passes.
void check_json_lines(const std::string& output, Problems& problems) {
    std::istringstream lines(output);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        try {
            if (!nlohmann::json::parse(line).is_object()) {
                problems.push_back("JSON line " + std::to_string(number) + " is not an object");
            }
        } catch (const nlohmann::json::exception& error) {
            problems.push_back("JSON line " + std::to_string(number) +
                               " does not parse: " + error.what());
        }
    }
    // getline returns the last line alike with or without its line end, so the loop above cannot
    // notice a missing one.
    if (!output.empty() && output.back() != '\n') {
        problems.emplace_back("JSON output does not end with a line end");
    }
}

// Well-formed (xmllint --noout) with the structure CI consumers rely on: one
// testsuite, a testcase without a skipped element per run test (ignored
// tests are counted as skipped without a case; tests an interrupt cut short
// or kept from starting are cases with a skipped element), failure elements matching the failures
// count, output with every failure from a stop report, and the suite's own
// system-out and system-err.
void check_junit(const std::string& document, const std::string& xmllint, Problems& problems) {
    const vc_common::TemporaryDirectory directory("golden");
    const fs::path file = directory.path() / "report.xml";
    vc_testkit::write_file(file, document);
    const vc_process::Communication lint = run_xmllint(xmllint, {"--noout", file.string()});
    // A status without an exit code also differs from 0 and counts as a rejection. The structure
    // checks are skipped then, since a document that is not well-formed cannot be queried.
    if (lint.status.exit_code() != 0) {
        problems.push_back("xmllint rejects the JUnit document: " + lint.stderr_bytes);
        return;
    }
    // One concat answers all eight questions in a single xmllint run, separated by blanks. The
    // order must match the extraction below. The third value is the number of tests run: with
    // tests="10" and skipped="3" it is 7, and 7 testcases without a skipped element must exist.
    const std::string counts =
        "concat(count(/testsuites/testsuite), ' ',"
        " count(/testsuites/testsuite/testcase[not(skipped)]), ' ',"
        " /testsuites/testsuite/@tests - /testsuites/testsuite/@skipped, ' ',"
        " count(//testcase/failure), ' ', /testsuites/testsuite/@failures, ' ',"
        " count(//testcase[failure[@type='assert' and not(@message)]][not(system-out)]), ' ',"
        " count(/testsuites/testsuite/system-out), ' ', count(/testsuites/testsuite/system-err))";
    const vc_process::Communication query =
        run_xmllint(xmllint, {"--xpath", counts, file.string()});
    std::istringstream fields(query.stdout_bytes);
    // The values stay text and are compared as text. If the query prints nothing, all eight are
    // empty and the first test, for one testsuite, reports it.
    std::string suites, cases, run, failure_elements, failures, failures_without_output, suite_out,
        suite_err;
    fields >> suites >> cases >> run >> failure_elements >> failures >> failures_without_output >>
        suite_out >> suite_err;
    if (suites != "1") {
        problems.push_back("JUnit: expected one testsuite, found " + suites);
    }
    if (cases != run) {
        problems.push_back("JUnit: " + cases + " testcases for " + run + " run tests");
    }
    if (failure_elements != failures) {
        problems.push_back("JUnit: " + failure_elements + " failure elements for failures=\"" +
                           failures + "\"");
    }
    if (failures_without_output != "0") {
        problems.push_back("JUnit: a failed testcase lacks its system-out");
    }
    if (suite_out != "1" || suite_err != "1") {
        problems.emplace_back("JUnit: the testsuite lacks system-out/system-err");
    }
}

std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream want(expected);
    std::istringstream got(actual);
    std::string want_line;
    std::string got_line;
    for (int number = 1;; ++number) {
        const bool more_wanted = static_cast<bool>(std::getline(want, want_line));
        const bool more_got = static_cast<bool>(std::getline(got, got_line));
        // Every line matched and both texts ended together. getline drops line ends, so for texts
        // known to differ only the last one can be the cause.
        if (!more_wanted && !more_got) {
            return "they differ only in the final line end";
        }
        if (!more_wanted || !more_got || want_line != got_line) {
            return "first difference at line " + std::to_string(number) +
                   ":\n  expected: " + (more_wanted ? want_line : "<end>") +
                   "\n  actual:   " + (more_got ? got_line : "<end>");
        }
    }
}

// What one run leaves to compare. Each key becomes the suffix of an expected file, so "stdout" of
// the case help is held against help.stdout.
struct Outputs {
    std::map<std::string, std::string> files;  // extension → content
};

// Runs one row and returns its outputs in the form the expected files store. Faults in the run or
// its format go into `problems`, so the other outputs can still be compared. A program without a
// path is a mistake in the setup instead: it throws, which ends the whole run with status 2.
Outputs run_case(const GoldenCase& golden_case, const DriverOptions& options, Problems& problems) {
    const auto program = options.programs.find(golden_case.program);
    if (program == options.programs.end()) {
        throw std::runtime_error("no --program for " + golden_case.program);
    }
    const vc_common::TemporaryDirectory directory("golden");
    const std::string log_path = (directory.path() / "run.log").string();

    std::vector<std::string> arguments;
    for (std::string argument : golden_case.arguments) {
        // Only an argument that is exactly @LOG@ is replaced, not one that merely contains it. The
        // path lies in a temporary directory made for this run, so it cannot come from the table's
        // fixed substitutions.
        if (argument == "@LOG@") {
            argument = log_path;
        }
        arguments.push_back(argument);
    }
    // Only the row decides the runner's settings and colour.
    vc_process::Environment environment = vc_process::Environment::inherited();
    // These go before the row's own entries are set, or the row could not set a VCTEST_ variable.
    // Matching is by prefix, so TERM takes TERMINFO with it.
    for (const char* prefix : {"VCTEST_", "NO_COLOR", "TERM", "VESK_BIN", "BROKEN_VESK_MODE"}) {
        environment.remove_prefixed(prefix);
    }
    for (const auto& [name, value] : golden_case.environment) {
        environment.set(name, value);
    }
    const vc_process::Communication result = run_program({
        .executable = program->second,
        .arguments = std::move(arguments),
        .program_name = golden_case.program,
        .environment = std::move(environment).entries(),
        .output = golden_case.has("close-stdout") ? vc_process::ChildStream::closed()
                                                  : vc_process::ChildStream::pipe(),
        .working_directory = options.workdir,
    });
    // There is no early return: what the child wrote before it was killed is still compared and
    // shown, which helps to see where it hung.
    if (result.timed_out) {
        problems.push_back("killed after " + std::to_string(kRunLimit.count()) +
                           " s, still running");
    }

    // The format checks read the bytes as the program wrote them, before paths are turned back and
    // masks applied, so those edits can neither cause nor hide a format problem.
    if (golden_case.has("json")) {
        check_json_lines(result.stdout_bytes, problems);
    }
    if (golden_case.has("junit")) {
        check_junit(result.stdout_bytes, options.xmllint, problems);
    }

    // The four values are matched by position, so their order must follow the members of
    // MaskOptions.
    const MaskOptions masks{golden_case.has("mask-seed"), golden_case.has("mask-locations"),
                            golden_case.has("mask-backtrace"), golden_case.has("mask-sandbox")};
    // A substituted path (a tool's location in this build) reads back as its key.
    const auto unsubstituted = [&](std::string text) {
        for (const auto& [key, value] : options.substitutions) {
            // An empty value is skipped because find would match it at every position and the loop
            // would keep inserting keys. The search resumes after the marker, whose length is the
            // key plus two '@'. With BIN=/opt/x, "run /opt/x/a" matches at 4, becomes "run
            // @BIN@/a" and continues at 9.
            for (std::size_t at = text.find(value); !value.empty() && at != std::string::npos;
                 at = text.find(value, at + key.size() + 2)) {
                text.replace(at, value.size(), "@" + key + "@");
            }
        }
        return text;
    };
    Outputs outputs;
    // Paths return to their keys before masking, so mask_output works on text that no longer
    // depends on where this build lies.
    outputs.files["stdout"] = mask_output(unsubstituted(result.stdout_bytes), masks);
    outputs.files["stderr"] = mask_output(unsubstituted(result.stderr_bytes), masks);
    outputs.files["status"] = std::to_string(vc_testkit::shell_status(result.status)) + "\n";
    if (golden_case.has("logfile")) {
        // A missing log becomes fixed text, so its absence is compared like any other content, and
        // a row may even expect it.
        outputs.files["log"] = fs::exists(log_path) ? vc_testkit::read_existing_file(log_path)
                                                    : std::string("<no log written>\n");
    }
    return outputs;
}

// Runs a case, then either rewrites or compares each output. Problems found during the run count
// in both modes: when regenerating, the files are still written, but a case with, say, invalid
// JSON is reported and returns false.
bool check_case(const GoldenCase& golden_case, const DriverOptions& options) {
    Problems problems;
    const Outputs outputs = run_case(golden_case, options, problems);
    for (const auto& [extension, content] : outputs.files) {
        const fs::path expected_file = options.expected_dir / (golden_case.name + "." + extension);
        if (options.regenerate) {
            vc_testkit::write_file(expected_file, content);
            continue;
        }
        // A missing file is a problem of this output alone; the loop goes on to compare the
        // others.
        if (!fs::exists(expected_file)) {
            problems.push_back("missing " + expected_file.string() +
                               " (regenerate the golden files)");
            continue;
        }
        const std::string expected = vc_testkit::read_existing_file(expected_file);
        // Both sides are masked for the comparison only. The expected file and the report keep the
        // text as it was before this step.
        if (mask_check_columns(expected) != mask_check_columns(content)) {
            problems.push_back(extension + " differs from " + expected_file.string() + "; " +
                               first_difference(expected, content) + "\n--- actual " + extension +
                               " ---\n" + content + "--- end ---");
        }
    }
    for (const std::string& problem : problems) {
        std::cerr << golden_case.name << ": " << problem << '\n';
    }
    if (options.regenerate) {
        std::cout << "regenerated " << golden_case.name << '\n';
    }
    return problems.empty();
}

}  // namespace
}  // namespace vc_golden

// Exits with 0 when every selected case passed, 1 when one failed, and 2 when an exception stopped
// the run. A status from option parsing is passed on as it is.
int main(int argc, char** argv) {
    try {
        const std::variant<vc_golden::DriverOptions, int> parsed =
            vc_golden::parse_driver_options(argc, argv);
        if (const int* status = std::get_if<int>(&parsed)) {
            return *status;
        }
        const vc_golden::DriverOptions& options = std::get<vc_golden::DriverOptions>(parsed);
        // The whole table is read before any case starts, so a malformed row stops the run even if
        // --case names another row.
        const auto cases = vc_golden::read_case_table(options.table, options.substitutions);
        bool passed = true;
        bool found = false;
        for (const vc_golden::GoldenCase& golden_case : cases) {
            if (options.only_case && golden_case.name != *options.only_case) {
                continue;
            }
            found = true;
            // check_case must stand on the left of &&. With the operands swapped, the first
            // failure would short-circuit the rest and later cases would not run.
            passed = vc_golden::check_case(golden_case, options) && passed;
        }
        // A misspelt --case would otherwise pass without running anything. The same holds for
        // --all with a table that has no rows, where the name in the message is empty.
        if (!found) {
            throw std::runtime_error("no case " + options.only_case.value_or("") + " in the table");
        }
        return passed ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "golden_check: " << error.what() << '\n';
        return 2;
    }
}
