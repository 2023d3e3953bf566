/*
 * Checks how parse_options() turns arguments into a RunOptions, a HelpRequested or a UsageError,
 * and what help_text() prints. The cases pin down an order of work: syntax errors come before
 * help, help comes before validation, and validation runs its steps in a fixed order whatever the
 * order of the arguments. Refused arguments go through one parameterised test that compares whole
 * messages. Accepted ones go through run_options(), which unwraps the result so that single fields
 * can be checked.
 */
#include "cli/options.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "cli/command_line.hpp"

namespace vctest {
namespace {

// Unwraps the RunOptions from the variant. The EXPECT records a clear failure but does not stop
// the function; if the result is a HelpRequested, std::get then throws and ends the test. The
// build counts as not experimental unless a test says otherwise.
RunOptions run_options(std::vector<std::string_view> arguments, bool experimental = false) {
    auto parsed = parse_options(arguments, experimental);
    EXPECT_TRUE(std::holds_alternative<RunOptions>(parsed));
    return std::get<RunOptions>(std::move(parsed));
}

struct ErrorCase {
    std::vector<std::string_view> arguments;
    // Tells the parser whether the build is experimental. That alone unlocks nothing:
    // `--force-run-in-process` is refused with true here, because the arguments lack `-Z
    // unstable-options`.
    bool experimental;
    std::string message;
};

class OptionErrors : public ::testing::TestWithParam<ErrorCase> {};

// The parsed result is dropped because only the exception matters. An exception of another type is
// not caught here and fails the test as well.
TEST_P(OptionErrors, StopWithTheExactMessage) {
    try {
        parse_options(GetParam().arguments, GetParam().experimental);
        FAIL() << "the arguments were accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

// The text starts with a space because experimental_only() puts it directly behind the name of the
// flag, option or format.
constexpr std::string_view kUnstableSuffix =
    " is only accepted by an experimental build of the toolchain with \"-Z unstable-options\"";

// The caller passes the whole subject of the sentence, such as `the "shuffle" flag`, since the
// messages speak of flags, options and formats.
std::string experimental_only(std::string_view what) {
    return std::string(what) + std::string(kUnstableSuffix);
}

// Puts a space after every argument, the last one included. The text serves only to name the test
// cases and is not parsed again.
std::string joined(const std::vector<std::string_view>& arguments) {
    std::string text;
    for (const std::string_view argument : arguments) {
        text += std::string(argument) + " ";
    }
    return text;
}

// The numeric cases sit on the edges: 18446744073709551616 is 2^64, one more than 64 bits hold,
// and 1000000001 is one above the longest timeout. `000` is refused for its value, not its
// spelling. `--test-threads=` does give a value, an empty one, so its error differs from that of a
// missing argument. `-Z other` on an ordinary build is refused for the build before its value is
// looked at. It occurs twice, so the index goes into the case name along with the arguments, as
// GoogleTest needs distinct names.
INSTANTIATE_TEST_SUITE_P(
    Validation, OptionErrors,
    ::testing::Values(
        ErrorCase{{"-Z", "unstable-options"},
                  false,
                  "the option `Z` is only accepted by an experimental build of the toolchain"},
        ErrorCase{{"-Z", "other"},
                  false,
                  "the option `Z` is only accepted by an experimental build of the toolchain"},
        ErrorCase{{"-Z", "other"}, true, "Unrecognized option to `Z`"},
        ErrorCase{{"--force-run-in-process"},
                  true,
                  experimental_only("the \"force-run-in-process\" flag")},
        ErrorCase{{"--exclude-should-panic"},
                  false,
                  experimental_only("the \"exclude-should-panic\" flag")},
        ErrorCase{{"--fail-fast"}, false, experimental_only("the \"fail-fast\" flag")},
        ErrorCase{{"--report-time"}, false, experimental_only("the \"report-time\" flag")},
        ErrorCase{{"--ensure-time"}, false, experimental_only("the \"ensure-time\" flag")},
        ErrorCase{{"--shuffle"}, false, experimental_only("the \"shuffle\" flag")},
        ErrorCase{{"--shuffle-seed", "1"}, false, experimental_only("the \"shuffle-seed\" option")},
        // Flags are examined in a fixed order, not the order given.
        ErrorCase{{"--shuffle", "--fail-fast", "--force-run-in-process"},
                  false,
                  experimental_only("the \"force-run-in-process\" flag")},
        ErrorCase{{"--ensure-time", "--report-time"},
                  false,
                  experimental_only("the \"report-time\" flag")},
        ErrorCase{
            {"-Z", "unstable-options", "--shuffle-seed", "x1"},
            true,
            "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        ErrorCase{{"-Z", "unstable-options", "--shuffle-seed=18446744073709551616"},
                  true,
                  "argument for --shuffle-seed must be a number (error: number too large to fit in "
                  "target type)"},
        ErrorCase{{"--include-ignored", "--ignored"},
                  false,
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--test-threads", "0"}, false, "argument for --test-threads must not be 0"},
        ErrorCase{
            {"--test-timeout", "5"}, false, "the option --test-timeout needs --process-per-test"},
        ErrorCase{{"--process-per-test", "--test-timeout", "0"},
                  false,
                  "argument for --test-timeout must be a number of seconds from 1 to 1000000000 "
                  "(was 0)"},
        ErrorCase{{"--process-per-test", "--test-timeout=1000000001"},
                  false,
                  "argument for --test-timeout must be a number of seconds from 1 to 1000000000 "
                  "(was 1000000001)"},
        ErrorCase{{"--test-threads=000"}, false, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads", "-1"},
                  false,
                  "argument for --test-threads must be a number > 0 (error: invalid digit found in "
                  "string)"},
        ErrorCase{{"--test-threads="},
                  false,
                  "argument for --test-threads must be a number > 0 (error: cannot parse integer "
                  "from empty string)"},
        ErrorCase{{"--color", "sometimes"},
                  false,
                  "argument for --color must be auto, always, or never (was sometimes)"},
        ErrorCase{{"--format", "xml"},
                  false,
                  "argument for --format must be pretty, terse, json or junit (was xml)"},
        ErrorCase{{"--format", "json"}, false, experimental_only("the \"json\" format")},
        ErrorCase{{"--format=junit"}, true, experimental_only("the \"junit\" format")},
        // Earlier steps win over later ones.
        ErrorCase{{"--format", "xml", "--test-threads", "0", "--ignored", "--include-ignored"},
                  false,
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--color", "x", "--format", "y"},
                  false,
                  "argument for --color must be auto, always, or never (was x)"}),
    [](const auto& row) { return vc_testkit::case_name(row.index, joined(row.param.arguments)); });

TEST(Options, HelpComesBeforeEveryValidationStep) {
    // Both a thread count of 0 and the json format without `-Z unstable-options` are errors in the
    // table above. Getting HelpRequested shows that neither was checked, even though the bad count
    // stands before `-h`.
    const auto parsed = parse_options(
        std::vector<std::string_view>{"--test-threads", "0", "-h", "--format", "json"}, false);
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parsed));
}

TEST(Options, SyntaxErrorsComeBeforeHelp) {
    // All arguments must be well formed before help is considered, so the unknown option wins
    // although it comes after `--help`.
    EXPECT_THROW(parse_options(std::vector<std::string_view>{"--help", "--bogus"}, false),
                 UsageError);
}

TEST(Options, DefaultsWithoutArguments) {
    const RunOptions options = run_options({});
    EXPECT_EQ(options.format, ReportFormat::pretty);
    EXPECT_EQ(options.colour, ColourChoice::automatic);
    EXPECT_EQ(options.ignored, IgnoredTests::report_as_ignored);
    // No thread count is filled in at this stage. The field stays empty, which lets a later step
    // tell "not given" from a number and turn to the environment or the machine.
    EXPECT_FALSE(options.test_threads.has_value());
    EXPECT_FALSE(options.no_capture);
    EXPECT_FALSE(options.benchmarks_only);
    EXPECT_FALSE(options.unstable);
    EXPECT_FALSE(options.process_per_test);
}

TEST(Options, ProcessPerTestNeedsNoExperimentalOptions) {
    EXPECT_TRUE(run_options({"--process-per-test"}).process_per_test);
    // The list combines the flag with options that could plausibly conflict with it, to show that
    // they are accepted together.
    EXPECT_TRUE(run_options({"--process-per-test", "--no-capture", "--test-threads", "2", "--list"})
                    .process_per_test);
}

TEST(Options, TestTimeoutBoundsEachTestProcess) {
    // The value is a count of seconds, and it is accepted only next to `--process-per-test`; the
    // error table holds the case without that flag.
    EXPECT_EQ(run_options({"--process-per-test", "--test-timeout", "30"}).test_timeout,
              std::chrono::seconds(30));
    // Running each test in a process sets no time limit by itself.
    EXPECT_EQ(run_options({"--process-per-test"}).test_timeout, std::nullopt);
}

TEST(Options, QuietMeansTerseUnlessAFormatIsGiven) {
    EXPECT_EQ(run_options({"-q"}).format, ReportFormat::terse);
    // `pretty` is also the default, so the parser has to know that a format was given and cannot
    // just compare the value with the default. Otherwise `--quiet` would turn this into terse.
    EXPECT_EQ(run_options({"--quiet", "--format", "pretty"}).format, ReportFormat::pretty);
    // The json format needs both the experimental build, passed as true, and the `-Z` argument.
    EXPECT_EQ(run_options({"-q", "-Z", "unstable-options", "--format", "json"}, true).format,
              ReportFormat::json);
}

TEST(Options, BenchAloneRunsNoTests) {
    EXPECT_TRUE(run_options({"--bench"}).benchmarks_only);
    // Naming both kinds asks for both, so `--test` cancels the restriction that `--bench` sets
    // when it stands alone.
    EXPECT_FALSE(run_options({"--bench", "--test"}).benchmarks_only);
}

TEST(Options, ValuesReachTheirFields) {
    // Filters are mixed in between the options on purpose. `--exact` takes no value, so the "a"
    // after it is a filter, while the "b" after `--skip` belongs to that option. Both ways of
    // giving a value appear, as does `--nocapture`, the spelling that the help text leaves out.
    const RunOptions options =
        run_options({"--exact", "a", "--skip", "b", "--skip=c", "d", "--nocapture",
                     "--test-threads=3", "--color", "never", "--show-output", "--include-ignored",
                     "--logfile", "log.txt", "--list"});
    EXPECT_EQ(options.filters, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(options.skip, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(options.exact);
    EXPECT_TRUE(options.no_capture);
    EXPECT_EQ(options.test_threads, 3u);
    EXPECT_EQ(options.colour, ColourChoice::never);
    EXPECT_TRUE(options.show_output);
    EXPECT_EQ(options.ignored, IgnoredTests::include);
    EXPECT_EQ(options.logfile, "log.txt");
    EXPECT_TRUE(options.list);
}

TEST(Options, ExperimentalOptionsWithUnstable) {
    // The experimental options are given together with the build flag and `-Z`, here in its joined
    // form. `--ignored` appears in this test and `--include-ignored` in the one above because the
    // two exclude each other.
    const RunOptions options = run_options(
        {"-Zunstable-options", "--fail-fast", "--ensure-time", "--report-time", "--shuffle-seed",
         "42", "--exclude-should-panic", "--force-run-in-process", "--ignored"},
        true);
    EXPECT_TRUE(options.unstable);
    EXPECT_TRUE(options.fail_fast);
    EXPECT_TRUE(options.ensure_time);
    EXPECT_TRUE(options.report_time);
    EXPECT_EQ(options.shuffle_seed, 42u);
    EXPECT_TRUE(options.exclude_should_panic);
    EXPECT_TRUE(options.force_run_in_process);
    EXPECT_EQ(options.ignored, IgnoredTests::only);
}

TEST(HelpText, StartsWithUsageAndListsOptionsInTableOrder) {
    const std::string help = help_text("./suite");
    // The program name is printed just as it was passed in, path included.
    EXPECT_TRUE(help.starts_with("Usage: ./suite [OPTIONS] [FILTERS...]\n\nOptions:\n")) << help;
    // The space after `--test` and `--shuffle` keeps these entries from matching the longer
    // `--test-threads` and `--shuffle-seed`. Without it a missing short option could go unnoticed.
    const std::vector<std::string_view> order{"--include-ignored",
                                              "--ignored ",
                                              "--force-run-in-process",
                                              "--exclude-should-panic",
                                              "--test ",
                                              "--bench",
                                              "--list",
                                              "--fail-fast",
                                              "-h, --help",
                                              "--logfile PATH",
                                              "--no-capture",
                                              "--test-threads n_threads",
                                              "--skip FILTER",
                                              "-q, --quiet",
                                              "--exact",
                                              "--color auto|always|never",
                                              "--format pretty|terse|json|junit",
                                              "--show-output",
                                              "-Z unstable-options",
                                              "--report-time",
                                              "--ensure-time",
                                              "--shuffle ",
                                              "--shuffle-seed SEED",
                                              "--process-per-test"};
    std::size_t at = 0;
    for (const std::string_view entry : order) {
        // Each search starts where the previous entry was found, so an entry that appears only
        // earlier in the text is not found. This one loop therefore checks both presence and
        // order.
        const std::size_t found = help.find(entry, at);
        // An ASSERT is needed because going on would store npos as the next starting point, and
        // every later entry would then fail too.
        ASSERT_NE(found, std::string::npos) << entry << " missing or out of order";
        at = found;
    }
    // The hidden spelling is still accepted by the parser. The listed `--no-capture` does not
    // contain it, so this search cannot hit that entry by mistake.
    EXPECT_EQ(help.find("--nocapture"), std::string::npos) << "the older form is hidden";
    EXPECT_NE(help.find("Run ignored and not ignored tests"), std::string::npos);
    EXPECT_NE(help.find("Exactly match filters rather than by substring"), std::string::npos);
}

}  // namespace
}  // namespace vctest
