// The driver as a user runs it: --list on the checked-in sources, and whole runs on a
// small fake project whose "build", "suite" and tests are grep calls on its one source
// file, so every verdict is known in advance and a run takes seconds.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vc_common/temporary_directory.hpp>
#include <vc_process/child_process.hpp>
#include <vc_process/communicate.hpp>
#include <vc_process/environment.hpp>
#include <vc_testkit/child_run.hpp>
#include <vc_testkit/file_io.hpp>
#include <vc_testkit/process_table.hpp>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// What one run of the driver left behind; status is -1 when the driver did not exit by itself, for
// example when a signal ended it.
struct DriverRun {
    int status;
    std::string out;
    std::string err;
};

// The environment is inherited because the driver has to find tools such as cmake, sh and grep.
// Both outputs are piped, as the tests compare them separately.
vc_process::Command driver_command(std::vector<std::string> arguments) {
    return vc_process::Command{
        .executable = VC_MUTATION_DRIVER_PATH,
        .arguments = std::move(arguments),
        .environment = vc_process::Environment::inherited().entries(),
        .input = vc_process::ChildStream::file("/dev/null"),
        .output = vc_process::ChildStream::pipe(),
        .errors = vc_process::ChildStream::pipe(),
        .own_process_group = true,
    };
}

// Waits for a driver that is already running. The time check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value; after a timeout the caller still gets what was
// printed.
DriverRun finish(vc_process::ChildProcess& driver, seconds limit) {
    const vc_process::Communication done = vc_testkit::finish_child(driver, limit);
    EXPECT_FALSE(done.timed_out) << "the driver ran past " << limit.count() << " s";
    return DriverRun{done.status.exit_code().value_or(-1), done.stdout_bytes, done.stderr_bytes};
}

DriverRun run_driver(std::vector<std::string> arguments, seconds limit = seconds(120)) {
    vc_process::ChildProcess driver = vc_process::ChildProcess::spawn(driver_command(arguments));
    return finish(driver, limit);
}

// A final line end adds no empty line: "a\nb\n" and "a\nb" both give two lines. For a last line
// without an end, the huge length passed to substr is cut to the rest of the text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(DriverList, PrintsThePlaceChangeAndKeyOfEachSampledMutant) {
    // Without the checked-in list, so that no mutant of the sample carries a reason line.
    const vc_common::TemporaryDirectory scratch;
    vc_testkit::write_file(scratch.path() / "equivalent.txt", "");
    const DriverRun run = run_driver(
        {"--list", "--sample", "5", "--equivalents", (scratch.path() / "equivalent.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // One heading and two lines for each of the 5 mutants make 11. The loop below reads lines in
    // pairs and relies on this count to stay in range.
    ASSERT_EQ(lines.size(), 11U) << run.out;
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(mutants: 5 sampled of \d+ candidates \(seed 2026\))")))
        << lines[0];
    // The groups capture the path and the kind of change, which the key on the next line must
    // repeat. The line number between them is matched but not captured, since the key does not
    // start with it.
    const std::regex place(
        R"((vesk/src/[a-z_]+\.cpp):\d+ (relational-swap|if-negated|logical-swap|constant-plus-one|)"
        R"(constant-minus-one|call-removed|early-return|return-bool-swap): `.+` -> `.*`)");
    for (std::size_t i = 1; i < lines.size(); i += 2) {
        std::smatch where;
        ASSERT_TRUE(std::regex_match(lines[i], where, place)) << lines[i];
        const std::string key_start = "  key " + where[1].str() + "|" + where[2].str() + "|";
        EXPECT_TRUE(lines[i + 1].starts_with(key_start)) << lines[i + 1];
    }
}

// The first run gives no seed and must match the one with 2026, so this also fixes the default.
// Changing the default breaks this test and the heading expected in the test above.
TEST(DriverList, IsTheSameForASeedAndOtherForAnother) {
    const DriverRun first = run_driver({"--list", "--sample", "20"});
    const DriverRun again = run_driver({"--list", "--sample", "20", "--seed", "2026"});
    const DriverRun other = run_driver({"--list", "--sample", "20", "--seed", "7"});
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
}

struct BadOption {
    std::vector<std::string> arguments;
    std::string option;
};

class DriverBadOption : public ::testing::TestWithParam<BadOption> {};

// With --list added, an option accepted by mistake would lead to a listing on stdout and not to a
// whole mutation run. The addition also matters for the bare --report row, where the next word is
// another option and no value.
TEST_P(DriverBadOption, StopsWithOneLineNamingTheOption) {
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.emplace_back("--list");
    const DriverRun run = run_driver(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 1U) << run.err;
    EXPECT_NE(lines[0].find(GetParam().option), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverBadOption,
    ::testing::Values(BadOption{{"--sample", "0"}, "--sample"},
                      BadOption{{"--sample", "ten"}, "--sample"},
                      BadOption{{"--seed", "-1"}, "--seed"}, BadOption{{"--jobs", "0"}, "--jobs"},
                      BadOption{{"--min-score", "120"}, "--min-score"},
                      BadOption{{"--source", "/nonexistent/tree"}, "--source"},
                      BadOption{{"--equivalents", "/nonexistent/list"}, "--equivalents"},
                      BadOption{{"--report"}, "--report"}));

// A project of one source file, vesk/src/a.cpp, whose mutants have known fates: a
// mutant of its first line does not "build", one of the comparison fails the "suite",
// one of mark(1) fails the test fake.mark, and the early return in touch() survives.
struct FakeProject {
    std::string comparison = "a < b";
    std::string mark = "mark(1);";
    bool slow_build = false;  // the build writes its pid to build/sleeper.pid and sleeps
    // The build needs the file `marker`, which the suite removes: after the baseline
    // nothing builds any more, mutated or not.
    bool breaks_after_baseline = false;
};

// No compiler is needed, as a build is only the grep for the exact first line of a.cpp. The suite
// is a script that looks for "return a < b;" under a relative path, so it has to be run from the
// root of the source tree; on a miss it prints a failed test and exits with 101. The test
// mutation.always_fails would break the baseline if the driver ran it, so each successful run also
// shows that it is skipped.
constexpr std::string_view kFakeCMakeLists = R"(cmake_minimum_required(VERSION 3.25)
project(fake NONE)
enable_testing()
set(source ${CMAKE_SOURCE_DIR}/vesk/src/a.cpp)
add_custom_target(signature ALL COMMAND sh -c
  "grep -q -x 'bool less(int a, int b) {' \"$1\" || { echo \"$1:1:26: error: the signature changed\"; exit 1; }"
  sh ${source} VERBATIM)
file(WRITE ${CMAKE_BINARY_DIR}/bin/version_changelog
  "#!/bin/sh\ngrep -q 'return a < b;' vesk/src/a.cpp && exit 0\necho 'test less_than ... FAILED'\nexit 101\n")
file(CHMOD ${CMAKE_BINARY_DIR}/bin/version_changelog PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_test(NAME fake.mark COMMAND grep -q "mark(1);" ${source})
# The driver's own checks are left out of the judging.
add_test(NAME mutation.always_fails COMMAND false)
)";

// The shell writes its own process id and then becomes the sleep through exec, so the id in the
// file is that of the sleeping process.
constexpr std::string_view kSlowBuild =
    R"(add_custom_target(slow ALL COMMAND sh -c "echo $$ > ${CMAKE_BINARY_DIR}/sleeper.pid && exec sleep 60" VERBATIM)
)";

// This text is appended after the main one, so its file(WRITE) replaces the suite script. The new
// script deletes the marker and succeeds; the first build finds the marker, and each later one
// fails.
constexpr std::string_view kBreakingSuite =
    R"(add_custom_target(marker ALL COMMAND test -e marker WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
file(WRITE ${CMAKE_BINARY_DIR}/bin/version_changelog "#!/bin/sh\nrm -f marker\n")
file(CHMOD ${CMAKE_BINARY_DIR}/bin/version_changelog PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
)";

std::string fake_source(const FakeProject& project) {
    return "bool less(int a, int b) {\n"
           "    return " +
           project.comparison +
           ";\n"
           "}\n"
           "void touch() {\n"
           "    " +
           project.mark + "\n}\n";
}

// Gives each test its own project and work directory under one scratch directory. A test calls
// write_project first and then starts the driver with the options from arguments().
class DriverRunOnAFakeProject : public ::testing::Test {
  protected:
    void write_project(const FakeProject& project) {
        fs::create_directories(source_ / "vesk" / "src");
        vc_testkit::write_file(source_ / "vesk" / "src" / "a.cpp", fake_source(project));
        vc_testkit::write_file(
            source_ / "CMakeLists.txt",
            std::string(kFakeCMakeLists) + (project.slow_build ? std::string(kSlowBuild) : "") +
                (project.breaks_after_baseline ? std::string(kBreakingSuite) : ""));
        // The marker must exist before the driver starts, or the baseline build itself would fail
        // and the test would reach another error.
        if (project.breaks_after_baseline) {
            vc_testkit::write_file(source_ / "marker", "");
        }
    }

    std::vector<std::string> arguments(std::vector<std::string> more) const {
        // The sample of 10 is larger than the 6 mutants the source allows, so a run takes them all
        // and its counts do not depend on the seed.
        std::vector<std::string> all{
            "--source", source_.string(), "--work-dir", work_.string(), "--jobs",
            "2",        "--sample",       "10"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    // scratch_ has to stay the first member: the two paths below are initialized from it, in the
    // order of declaration.
    vc_common::TemporaryDirectory scratch_{"vc-mutation-driver-test"};
    fs::path source_ = scratch_.path() / "project";
    fs::path work_ = scratch_.path() / "work";
};

// Of the 6 mutants, the changed signature does not build and the early return in touch() is listed
// as equivalent, which leaves 4 judged. The suite kills only the changed comparison, 1 of 4 or
// 25%; fake.mark kills the three changes of mark(1), which makes 4 of 4.
TEST_F(DriverRunOnAFakeProject, JudgesEachMutantAndPutsTheSourceBack) {
    write_project({});
    // The last field of a key is the text of the source line without its indentation. In the list
    // file, " | " and a reason follow the key, and a line starting with # is a comment.
    const std::string equivalent = "vesk/src/a.cpp|early-return|15|void touch() {";
    vc_testkit::write_file(scratch_.path() / "equivalent.txt",
                           "# for the test\n" + equivalent + " | touch does nothing that counts\n");
    const fs::path report = scratch_.path() / "report.json";
    const DriverRun run =
        run_driver(arguments({"--equivalents", (scratch_.path() / "equivalent.txt").string(),
                              "--report", report.string(), "--keep-work-dir"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "mutants: 6 sampled, 1 stillborn, 1 equivalent, 4 judged\n"
              "suite alone:  killed 1 of 4 (25.0%)\n"
              "all tests:    killed 4 of 4 (100.0%)\n"
              "survivors:\n"
              "killed by other tests only:\n"
              "  vesk/src/a.cpp:5 call-removed: `mark(1);` -> `` (by fake.mark)\n"
              "  vesk/src/a.cpp:5 constant-plus-one: `mark(1);` -> `mark(2);` (by fake.mark)\n"
              "  vesk/src/a.cpp:5 constant-minus-one: `mark(1);` -> `mark(0);` (by fake.mark)\n"
              "stillborn:\n"
              "  vesk/src/a.cpp:1 early-return: `bool less(int a, int b) {` -> `bool less(int a, "
              "int b) { return {};` (vesk/src/a.cpp:1:26: error: the signature changed)\n"
              "equivalent:\n"
              "  vesk/src/a.cpp:4 early-return: `void touch() {` -> `void touch() { return;` "
              "(touch does nothing that counts)\n");
    // Progress goes to stderr, so stdout can be compared as a whole above. The name less_than
    // comes from the line the fake suite prints when it fails.
    EXPECT_NE(run.err.find("vesk/src/a.cpp:2 relational-swap ... killed by suite (less_than)"),
              std::string::npos)
        << run.err;

    const nlohmann::json json = nlohmann::json::parse(vc_testkit::read_existing_file(report));
    ASSERT_EQ(json["mutants"].size(), 6U);
    std::map<std::string, std::string> verdicts;
    for (const nlohmann::json& mutant : json["mutants"]) {
        verdicts[mutant["key"].get<std::string>()] = mutant["verdict"].get<std::string>();
    }
    EXPECT_EQ(verdicts["vesk/src/a.cpp|relational-swap|14|return a < b;"], "killed-by-suite");
    EXPECT_EQ(verdicts[equivalent], "equivalent");
    EXPECT_EQ(verdicts["vesk/src/a.cpp|call-removed|5|mark(1);"], "killed-by-tests");

    // This file can be read only because the run was given --keep-work-dir; otherwise the work
    // directory is gone by now. Mutants are written into this copy, and the project itself must
    // stay as it was.
    EXPECT_EQ(vc_testkit::read_existing_file(work_ / "source" / "vesk" / "src" / "a.cpp"),
              fake_source({}))
        << "each mutant is put back";
    EXPECT_EQ(vc_testkit::read_existing_file(source_ / "vesk" / "src" / "a.cpp"), fake_source({}));
}

TEST_F(DriverRunOnAFakeProject, FailsBelowTheMinimumScoreAndRemovesItsWorkDirectory) {
    write_project({});
    const DriverRun run = run_driver(arguments({"--min-score", "90"}));
    // No equivalents are passed here, so the early return in touch() is judged too and survives: 4
    // of 5 is 80%, below the 90 asked for. Status 1 marks a score that is too low, while 2 marks a
    // run that could not be done.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("all tests:    killed 4 of 5 (80.0%)\n"
                           "survivors:\n"
                           "  vesk/src/a.cpp:4 early-return: `void touch() {` -> `void touch() { "
                           "return;`\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(work_));
}

TEST_F(DriverRunOnAFakeProject, StopsWhenTheSuiteFailsOnTheUnmutatedSources) {
    // The signature line is intact, so the project builds, but the suite's grep for "return a <
    // b;" finds nothing. The driver must stop there, before it judges a mutant against a suite
    // that already fails.
    write_project({.comparison = "a <= b"});
    const DriverRun run = run_driver(arguments({}));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("baseline fails: the suite fails on the unmutated sources (first "
                           "failing test: less_than, exit status 101)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work_));
}

TEST_F(DriverRunOnAFakeProject, StopsWhenATestFailsOnTheUnmutatedSources) {
    // The comparison keeps its default, so the suite passes and only the grep of fake.mark fails.
    // This reaches the second part of the baseline, the tests beside the suite.
    write_project({.mark = "mark(3);"});
    const DriverRun run = run_driver(arguments({}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("baseline fails: the tests fail on the unmutated sources (first "
                           "failing test: fake.mark"),
              std::string::npos)
        << run.err;
}

TEST_F(DriverRunOnAFakeProject, StopsWhenTheUnmutatedSourcesNoLongerBuild) {
    write_project({.breaks_after_baseline = true});
    const DriverRun run = run_driver(arguments({}));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << "no mutant is judged stillborn for the machine's fault";
    // The baseline passes and its suite run removes the marker, so the build of a mutant fails for
    // a reason that has nothing to do with the mutant. The driver has to notice that the unmutated
    // copy fails as well. The expected text stops after the path, so the test does not depend on
    // which mutant came first.
    EXPECT_NE(run.err.find("the unmutated copy no longer builds (after the mutant vesk/src/a.cpp|"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work_));
}

TEST_F(DriverRunOnAFakeProject, NamesAStaleEquivalentEntry) {
    write_project({});
    vc_testkit::write_file(scratch_.path() / "equivalent.txt",
                           "vesk/src/a.cpp|if-negated|5|if (gone) { | the line was removed\n");
    const DriverRun run = run_driver(
        arguments({"--list", "--equivalents", (scratch_.path() / "equivalent.txt").string()}));
    // A stale entry is only reported on stderr, with its line in the list, and does not make the
    // run fail.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("stale equivalent entry on line 1, no mutant of the sources has its "
                           "key: vesk/src/a.cpp|if-negated|5|if (gone) {"),
              std::string::npos)
        << run.err;
}

TEST_F(DriverRunOnAFakeProject, EndsItsChildrenAndWorkDirectoryOnSigterm) {
    write_project({.slow_build = true});
    // The driver is spawned directly, as run_driver would return only after it had ended, and the
    // signal has to arrive while the build is running.
    vc_process::ChildProcess driver =
        vc_process::ChildProcess::spawn(driver_command(arguments({})));
    const fs::path pid_file = work_ / "build" / "sleeper.pid";
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    std::string sleeper;
    while (sleeper.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The file may be missing or half written when it is read. Waiting for the line end
        // ensures that the whole process id is there before it is used.
        if (const auto text = vc_testkit::read_file(pid_file); text && text->ends_with('\n')) {
            sleeper = text->substr(0, text->size() - 1);
        }
    }
    ASSERT_FALSE(sleeper.empty()) << "the build never started";
    // By now the build's process is known to be running, so the driver has a child to end and a
    // work directory to remove.
    driver.send_signal(SIGTERM);
    // The limit of 30 s is shorter than the sleep of 60 s, so a driver that let the build finish
    // first would normally run past it.
    const DriverRun run = finish(driver, seconds(30));
    // The driver must exit by itself with 128 + 15 = 143, as a shell would report the signal. If
    // the signal had killed it outright, status would be -1.
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_TRUE(vc_testkit::process_ends_within(sleeper, std::chrono::milliseconds(5000)))
        << "the build's process " << sleeper << " outlived the driver";
    EXPECT_FALSE(fs::exists(work_));
}

}  // namespace
