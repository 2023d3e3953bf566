/*
 * Holds the command line as one table and turns the arguments into a checked RunOptions, or into a
 * request for help. The table feeds both sides: option_specs hands its parsing half to
 * parse_command_line, and help_text prints its descriptive half. parse_options then looks up each
 * option by its long name and converts the values with the small parse functions. The first check
 * that fails throws UsageError, so the order of the checks decides which message a command line
 * with several mistakes gets.
 */
#include "cli/options.hpp"

#include <array>

#include "cli/command_line.hpp"
#include "cli/test_protocol.hpp"
#include "kernel/number_parsing.hpp"

namespace vctest {
namespace {

// One row of the table: what the parser needs, then what the help shows. The key that
// parse_options looks up is a plain string repeated there, so renaming a row's long name means
// changing its lookups too.
struct OptionEntry {
    OptionSpec option;
    // Printed after the option's name in the help; empty for a flag. It has no effect on parsing,
    // which goes by takes_value.
    std::string_view value_hint;
    std::string_view description;
    // A hidden row is parsed like the others but left out of the help.
    bool hidden = false;
};

// In the order the help lists them. The table is the whole command line of the
// test harnesses whose interface this runner follows, so a CI system or build
// engine that drives those drives this one unchanged. Some options name what this
// suite has none of, and are kept for that compatibility alone, each doing what
// its help says for a registry without it: --bench (there are no benchmarks),
// --logfile (the deprecated per-test log), --force-run-in-process and
// --exclude-should-panic (for builds that end the process on a failure and for
// tests expected to fail), and VCTEST_TIME_DOCTEST (the documentation-test kind
// of TestKind, which no suite here registers).
const std::array option_table{
    OptionEntry{{"include-ignored"}, {}, "Run ignored and not ignored tests"},
    OptionEntry{{"ignored"}, {}, "Run only ignored tests"},
    OptionEntry{{"force-run-in-process"},
                {},
                "Forces tests to run in-process, even in a build that\n"
                "ends the process on a failure (experimental)"},
    OptionEntry{{"exclude-should-panic"},
                {},
                "Excludes tests marked as expected to fail\n"
                "(experimental)"},
    OptionEntry{{"test"}, {}, "Run tests and not benchmarks"},
    OptionEntry{{"bench"}, {}, "Run benchmarks instead of tests"},
    OptionEntry{{"list"}, {}, "List all tests and benchmarks"},
    OptionEntry{{"fail-fast"},
                {},
                "Don't start new tests after the first failure\n"
                "(experimental)"},
    OptionEntry{{"help", 'h'}, {}, "Display this message"},
    OptionEntry{{"logfile", '\0', true}, "PATH", "Write logs to the specified file (deprecated)"},
    OptionEntry{{"no-capture"},
                {},
                "don't capture stdout/stderr of each task, allow\n"
                "printing directly"},
    OptionEntry{{"nocapture"}, {}, {}, true},
    OptionEntry{{"test-threads", '\0', true},
                "n_threads",
                "Number of threads used for running tests in parallel"},
    OptionEntry{{"skip", '\0', true, true},
                "FILTER",
                "Skip tests whose names contain FILTER (this flag can\n"
                "be used multiple times)"},
    OptionEntry{{"quiet", 'q'},
                {},
                "Display one character per test instead of one line.\n"
                "Alias to --format=terse"},
    OptionEntry{{"exact"}, {}, "Exactly match filters rather than by substring"},
    OptionEntry{{"color", '\0', true},
                "auto|always|never",
                "Configure coloring of output:\n"
                "auto = colorize if stdout is a terminal and output is\n"
                "captured (default);\n"
                "always = always colorize output;\n"
                "never = never colorize output;"},
    OptionEntry{{"format", '\0', true},
                "pretty|terse|json|junit",
                "Configure formatting of output:\n"
                "pretty = Print verbose output;\n"
                "terse = Display one character per test;\n"
                "json = Output a json document (experimental);\n"
                "junit = Output a JUnit document (experimental)"},
    OptionEntry{{"show-output"}, {}, "Show captured stdout of successful tests"},
    OptionEntry{{"Z", 'Z', true, false, true},
                "unstable-options",
                "Enable experimental options:\n"
                "unstable-options = Allow use of experimental features"},
    OptionEntry{{"report-time"}, {}, "Show execution time of each test."},
    OptionEntry{{"ensure-time"}, {}, "Treat excess of the test execution time limit as error."},
    OptionEntry{{"shuffle"}, {}, "Run tests in random order"},
    OptionEntry{{"shuffle-seed", '\0', true},
                "SEED",
                "Run tests in random order; seed the random number\n"
                "generator with SEED"},
    OptionEntry{{"process-per-test"},
                {},
                "Run each test in its own child process of this\n"
                "executable, at most n_threads at once"},
    OptionEntry{{"partition", '\0', true},
                "K/N",
                "Run the K-th of N disjoint shares of the selected\n"
                "tests (1 <= K <= N), for a CI job of N"},
    OptionEntry{{"test-timeout", '\0', true},
                "SECONDS",
                "With --process-per-test: kill a test process still\n"
                "running after SECONDS; its test fails as timed out"},
};

// Printed as it stands, so its line breaks are the ones the user sees. The newline right after the
// opening delimiter is part of the text and puts a blank line between the option list and the
// explanation.
constexpr std::string_view kHelpExplanation = R"(
The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may be
passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag or the VCTEST_THREADS environment variable when running
tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle or set
VCTEST_SHUFFLE to run the tests in random order. Pass the generated "shuffle
seed" to --shuffle-seed (or set VCTEST_SHUFFLE_SEED) to run the tests in the
same order again. Note that --shuffle and --shuffle-seed do not affect whether
the tests are run in parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag or setting the
VCTEST_NOCAPTURE environment variable to a value other than "0".

With --process-per-test, each test runs in a child process of its own, which
captures its output at the descriptor level; a test that crashes fails alone,
with the signal named, and the run goes on.

How tests are marked in the source (in each test's descriptor):
    VCTEST_INTEGRATION_TEST(name)
                    - Defines an integration test and its descriptor; the
                      descriptor's kind tells unit, integration and
                      documentation tests apart
    benchmarks      - There are none: the registry holds tests only, so
                      --bench without --test runs no test body
    expected failure
                    - The test passes only if it fails, optionally with a
                      message that contains a given text
    ignored, ignore message
                    - The test is reported as ignored and not run unless
                      --ignored or --include-ignored is given

Environment variables:
    VCTEST_THREADS  - The default for --test-threads
    VCTEST_NOCAPTURE
                    - Any value but "0" turns capture off, like --no-capture
    VCTEST_UNSTABLE - Its presence lets -Z unstable-options through
    VCTEST_SHUFFLE, VCTEST_SHUFFLE_SEED
                    - With -Z unstable-options: shuffle, with a given seed
    VCTEST_TIME_UNIT, VCTEST_TIME_INTEGRATION, VCTEST_TIME_DOCTEST
                    - WARN_MS,CRITICAL_MS for --report-time and --ensure-time
    VCTEST_BACKTRACE
                    - Set and not "0": a failed check's report carries a
                      stack trace
    NO_COLOR, TERM  - With --color auto: NO_COLOR or TERM=dumb turns colour
                      off

The test protocol of CI systems and build engines (Bazel's test runner):
    TEST_TOTAL_SHARDS, TEST_SHARD_INDEX
                    - Run the shard TEST_SHARD_INDEX (0-based) of
                      TEST_TOTAL_SHARDS, like --partition (which wins)
    TEST_SHARD_STATUS_FILE
                    - Touched to tell the engine that sharding is understood
    XML_OUTPUT_FILE - Receives a JUnit document of the run as well as the
                      chosen report on standard output
)";

// Width in characters of the help's left column, and the indent of each further description line.
constexpr std::size_t kDescriptionColumn = 24;

// Copies the parser's half of every row into an array of its own, because parse_command_line takes
// a contiguous span of OptionSpec. The size follows the table, so a new row needs no change here.
std::array<OptionSpec, option_table.size()> option_specs() {
    std::array<OptionSpec, option_table.size()> specs{};
    for (std::size_t i = 0; i < option_table.size(); ++i) {
        specs[i] = option_table[i].option;
    }
    return specs;
}

// `what` is the kind of thing refused and `name` the thing itself: "flag" and "shuffle" give a
// message that starts with: the "shuffle" flag is only accepted.
std::string unstable_only(std::string_view what, std::string_view name) {
    return "the \"" + std::string(name) + "\" " + std::string(what) +
           " is only accepted by an experimental build of the toolchain with \"-Z "
           "unstable-options\"";
}

// Step 4: each experimental option, in this order, needs -Z unstable-options.
void check_experimental_flags(const ParsedCommandLine& parsed, bool unstable) {
    if (unstable) {
        return;
    }
    // The order of this list, not that of the command line, picks the flag named in the message:
    // "--shuffle --fail-fast" reports fail-fast. The experimental formats are not here because
    // they depend on an option's value; parse_format checks them.
    for (const std::string_view flag : {"force-run-in-process", "exclude-should-panic", "fail-fast",
                                        "report-time", "ensure-time", "shuffle"}) {
        if (parsed.has(flag)) {
            throw UsageError(unstable_only("flag", flag));
        }
    }
    if (parsed.has("shuffle-seed")) {
        throw UsageError(unstable_only("option", "shuffle-seed"));
    }
}

// At most 10^9 seconds, so a deadline never overflows the clock.
std::optional<std::chrono::seconds> parse_test_timeout(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // In nanoseconds this is 10^18, while a signed 64-bit count reaches about 9.2 * 10^18, which
    // leaves room to add the clock's present reading.
    constexpr std::uint64_t longest = 1'000'000'000;
    const ParsedUnsigned parsed = parse_unsigned(*text);
    if (!parsed.value || *parsed.value == 0 || *parsed.value > longest) {
        throw UsageError(
            "argument for --test-timeout must be a number of seconds from 1 to 1000000000 (was " +
            *text + ")");
    }
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*parsed.value));
}

// An absent option stays absent, so that thread_count can go on to VCTEST_THREADS and then to the
// CPU limits. Zero is a number that parses, so it gets a message of its own.
std::optional<std::size_t> parse_test_threads(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const ParsedUnsigned parsed = parse_unsigned(*text);
    if (!parsed.value) {
        throw UsageError(
            "argument for --test-threads must be a number > 0 (error: " + parsed.error + ")");
    }
    if (*parsed.value == 0) {
        throw UsageError("argument for --test-threads must not be 0");
    }
    // The cast below keeps every value only while size_t holds 64 bits. With a 32-bit size_t it
    // would turn 4294967297 into 1 thread, so such a build stops here instead.
    static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t));
    return static_cast<std::size_t>(*parsed.value);
}

// An absent option and "auto" mean the same. The comparison is exact, so "Always" is refused.
ColourChoice parse_colour(const std::optional<std::string>& text) {
    if (!text || *text == "auto") {
        return ColourChoice::automatic;
    }
    if (*text == "always") {
        return ColourChoice::always;
    }
    if (*text == "never") {
        return ColourChoice::never;
    }
    throw UsageError("argument for --color must be auto, always, or never (was " + *text + ")");
}

ReportFormat parse_format(const std::optional<std::string>& text, bool quiet, bool unstable) {
    // --quiet counts only when no format is named: "--quiet --format=pretty" gives the pretty
    // report without an error.
    if (!text) {
        return quiet ? ReportFormat::terse : ReportFormat::pretty;
    }
    if (*text == "pretty") {
        return ReportFormat::pretty;
    }
    if (*text == "terse") {
        return ReportFormat::terse;
    }
    if (*text == "json" || *text == "junit") {
        // Only the two document formats need -Z unstable-options. An unknown format falls through
        // to the last message whether or not that is given.
        if (!unstable) {
            throw UsageError(unstable_only("format", *text));
        }
        return *text == "json" ? ReportFormat::json : ReportFormat::junit;
    }
    throw UsageError("argument for --format must be pretty, terse, json or junit (was " + *text +
                     ")");
}

// Builds the spelling of one option for the help. A letter with its comma takes as much room as
// the blanks that replace it, so every "--" starts after eight characters: "    -q, --quiet" and "
// --skip FILTER". An option with only a letter has no second part and reads "    -Z
// unstable-options".
std::string help_left_column(const OptionEntry& entry) {
    std::string left =
        entry.option.short_name != '\0' ? std::string("    -") + entry.option.short_name : "    ";
    if (entry.option.one_letter_only) {
        left += ' ';
    } else {
        left += entry.option.short_name != '\0' ? ", " : "    ";
        left += "--";
        left += entry.option.long_name;
    }
    if (!entry.value_hint.empty()) {
        // The one-letter form already ends in a blank, added above.
        if (!entry.option.one_letter_only) {
            left += ' ';
        }
        left += entry.value_hint;
    }
    return left;
}

}  // namespace

// Two permissions build on each other: experimental_mode lets -Z through, and "-Z
// unstable-options" in turn lets the experimental options through, so experimental_mode alone
// enables none of them. The caller passes it in, which keeps this function from reading the
// environment.
std::variant<HelpRequested, RunOptions> parse_options(std::span<const std::string_view> arguments,
                                                      bool experimental_mode) {
    static const auto specs = option_specs();
    const ParsedCommandLine parsed = parse_command_line(specs, arguments);

    // Help wins over every check below, so "--help --test-threads=0" still shows it. An unknown
    // option does not get this far, since parse_command_line has thrown by then.
    if (parsed.has("help")) {
        return HelpRequested{};
    }

    RunOptions options;
    if (const auto z = parsed.value("Z")) {
        // Tested before the value, so without experimental mode "-Zother" is reported as a refused
        // option and not as an unknown value.
        if (!experimental_mode) {
            throw UsageError(
                "the option `Z` is only accepted by an experimental build of the toolchain");
        }
        if (*z != "unstable-options") {
            throw UsageError("Unrecognized option to `Z`");
        }
        options.unstable = true;
    }

    // Must follow the block above, which sets options.unstable; placed earlier, it would judge the
    // experimental options before -Z had been taken into account.
    check_experimental_flags(parsed, options.unstable);
    options.force_run_in_process = parsed.has("force-run-in-process");
    options.exclude_should_panic = parsed.has("exclude-should-panic");
    options.fail_fast = parsed.has("fail-fast");
    options.report_time = parsed.has("report-time");
    options.ensure_time = parsed.has("ensure-time");
    options.shuffle = parsed.has("shuffle");
    // A seed is accepted without --shuffle and is enough to shuffle, because the shuffle_seed
    // function returns it before looking at anything else.
    if (const auto seed = parsed.value("shuffle-seed")) {
        const ParsedUnsigned number = parse_unsigned(*seed);
        if (!number.value) {
            throw UsageError(
                "argument for --shuffle-seed must be a number (error: " + number.error + ")");
        }
        options.shuffle_seed = number.value;
    }

    const bool include_ignored = parsed.has("include-ignored");
    const bool only_ignored = parsed.has("ignored");
    // Without this check the choice below would quietly take `include` whenever both were given.
    if (include_ignored && only_ignored) {
        throw UsageError("the options --include-ignored and --ignored are mutually exclusive");
    }
    options.ignored = include_ignored ? IgnoredTests::include
                      : only_ignored  ? IgnoredTests::only
                                      : IgnoredTests::report_as_ignored;

    options.test_threads = parse_test_threads(parsed.value("test-threads"));
    options.colour = parse_colour(parsed.value("color"));
    options.format = parse_format(parsed.value("format"), parsed.has("quiet"), options.unstable);
    options.logfile = parsed.value("logfile");

    options.filters = parsed.free_arguments();
    options.skip = parsed.values("skip");
    options.exact = parsed.has("exact");
    // --test cancels --bench, so giving both leaves this false, just as giving neither does.
    options.benchmarks_only = parsed.has("bench") && !parsed.has("test");
    options.list = parsed.has("list");
    // Two spellings of one switch; the second is the table's hidden row.
    options.no_capture = parsed.has("no-capture") || parsed.has("nocapture");
    options.show_output = parsed.has("show-output");
    options.process_per_test = parsed.has("process-per-test");
    options.test_timeout = parse_test_timeout(parsed.value("test-timeout"));
    // A timeout is enforced by killing the test's process, so there must be one per test. The
    // value has been parsed by now, which means "--test-timeout=0" alone is reported for its
    // number and not for the missing option.
    if (options.test_timeout && !options.process_per_test) {
        throw UsageError("the option --test-timeout needs --process-per-test");
    }
    if (const auto share = parsed.value("partition")) {
        options.partition = parse_partition(*share);
        // An absent result covers every way a share can be wrong, so the message gives the rule
        // and repeats the text as typed.
        if (!options.partition) {
            throw UsageError("argument for --partition must be K/N with 1 <= K <= N (was " +
                             *share + ")");
        }
    }
    return options;
}

// Returns the whole help text and prints nothing itself. `program` is put into the usage line as
// given.
std::string help_text(std::string_view program) {
    std::string text = "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    const std::string indent(kDescriptionColumn, ' ');
    for (const OptionEntry& entry : option_table) {
        if (entry.hidden) {
            continue;
        }
        std::string left = help_left_column(entry);
        // At least two blanks must separate the columns. "        --skip FILTER" has 21
        // characters, 21 + 2 fits in 24, and 3 blanks follow it; "    -Z unstable-options" has 23,
        // so its description starts on the next line. The test also keeps the unsigned subtraction
        // below from wrapping around.
        if (left.size() + 2 > kDescriptionColumn) {
            text += left + "\n" + indent;
        } else {
            text += left + std::string(kDescriptionColumn - left.size(), ' ');
        }
        // Each newline inside a description is followed by the indent, which lines up the further
        // lines under the first. A description must not end in a newline, or a line of blanks
        // would follow it.
        for (const char c : entry.description) {
            text += c;
            if (c == '\n') {
                text += indent;
            }
        }
        text += '\n';
    }
    text += kHelpExplanation;
    return text;
}

}  // namespace vctest
