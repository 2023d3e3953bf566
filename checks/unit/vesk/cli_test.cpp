// End-to-end runs of the built vesk executable.
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_process/pipe.hpp>
#include <vc_testkit/scoped_umask.hpp>

#include "support/files.hpp"
#include "support/settled_directory.hpp"
#include "support/spool_rows.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"
#include "vesk/diagnostics.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/sentinel.hpp"

namespace vesk {
namespace {

using Environment = std::map<std::string, std::string>;

// The session id equals the one lay_out_mismatch gives its perch; this is how a hook run finds
// test-vesk and its spool.
constexpr std::string_view kSessionInput = R"({"session_id":"test-session"})";

// Every line of the text starts with the prefix.
::testing::AssertionResult all_lines_prefixed(const std::string& text, std::string_view prefix) {
    // An empty text has no lines and passes, so a test that needs some output must check for that
    // separately. An empty line in the middle fails.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(prefix)) {
            return ::testing::AssertionFailure() << "line without '" << prefix << "': " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

// A build with gcov counters writes them as the tool exits, past the same file-size
// limit, and gcov's runtime says so on stderr: those lines are the build's, not the tool's.
std::string without_gcov_complaints(const std::string& text) {
#if defined(VC_GCOV_COUNTERS)
    // Each kept line gets a line end, even a last one that had none. That does no harm where the
    // result goes, because all_lines_prefixed looks at lines one by one.
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("libgcov profiling error:")) {
            kept += line + '\n';
        }
    }
    return kept;
#else
    return text;
#endif
}

// gtest builds a new fixture object for each test, so each has its own root_. The product home,
// the user's home and the plugin root all point there, which lets a test judge what a run wrote by
// looking at that one directory.
class VeskExecutableTest : public ::testing::Test {
  protected:
    // The environment the integration suite gives a hook run.
    [[nodiscard]] Environment hook_environment() const {
        // KVR_OVERRIDE_PKG_VERSION sets the version the hook takes as current. It is one release
        // ahead of the sentinel that lay_out_mismatch writes, and that difference is what causes a
        // notice.
        const std::string root = root_.path().string();
        return {{"KVR_HOME", root},
                {"CLAUDE_PLUGIN_ROOT", root},
                {"HOME", root},
                {"USERPROFILE", root},
                {"KVR_OVERRIDE_PKG_VERSION", "1.10.10"},
                {"KVR_TRAMPOLINE_GUARD", "1"}};
    }
    // Has no version override and no plugin root: version-remind takes the version from its
    // argument. A test that wants an override adds it to its own copy.
    [[nodiscard]] Environment remind_environment() const {
        const std::string root = root_.path().string();
        return {{"KVR_HOME", root},
                {"HOME", root},
                {"USERPROFILE", root},
                {"KVR_TRAMPOLINE_GUARD", "1"}};
    }
    // Sets up all that one notice needs: a perch for the session, a changelog, and a sentinel at
    // 1.10.9 against the 1.10.10 of hook_environment(). Tests later read the sentinel to tell the
    // outcome: still 1.10.9 means the turn recorded nothing, 1.10.10 means it announced.
    void lay_out_mismatch() const {
        testing::write_perch(veskery(), "test-vesk", "test-session", "listen");
        testing::write_file(root_.path() / "CHANGELOG.md", testing::kSixEntryChangelog);
        testing::write_file(sentinel(), R"({"version":"1.10.9"})");
    }
    [[nodiscard]] std::filesystem::path veskery() const { return root_.path() / "veskery"; }
    [[nodiscard]] std::filesystem::path sentinel() const {
        return root_.path() / "last-seen-version.json";
    }
    [[nodiscard]] std::filesystem::path spool() const {
        return veskery() / "test-vesk" / "spool.db";
    }
    [[nodiscard]] std::vector<std::string> version_change_bodies() const {
        // A spool that was never created counts as one without notices, so an empty result does
        // not tell the two apart. Tests that need the file to be absent check for it themselves.
        if (!std::filesystem::exists(spool())) {
            return {};
        }
        return testing::query_column(
            spool(), "SELECT body FROM messages WHERE from_id = 'version-change' ORDER BY id");
    }

    testing::TempDir root_;
};

TEST_F(VeskExecutableTest, PrintsItsVersion) {
    const auto result = testing::run_tool({"--version"}, {});
    EXPECT_EQ(result.status.exit_code(), 0);
    // VESK_EXPECTED_VERSION is joined to its neighbours as adjacent string literals, so the build
    // must define it with its quotes.
    EXPECT_EQ(result.stdout_bytes, "vesk " VESK_EXPECTED_VERSION "\n");
}

TEST_F(VeskExecutableTest, RefusesAnUnknownCommandNamingIt) {
    // The second line surrounds the command with an unknown option and an extra argument. The
    // unknown command must still be the thing reported, ahead of both.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"hook-busy"}, {"--verbose", "hook-busy", "x"}}) {
        const auto result = testing::run_tool(line, {});
        EXPECT_EQ(result.status.exit_code(), 2);
        EXPECT_EQ(result.stdout_bytes, "");
        EXPECT_NE(result.stderr_bytes.find("unknown command 'hook-busy'"), std::string::npos)
            << result.stderr_bytes;
    }
}

TEST_F(VeskExecutableTest, RefusesAMissingCommandWithUsage) {
    const auto result = testing::run_tool({}, {});
    EXPECT_EQ(result.status.exit_code(), 2);
    EXPECT_NE(result.stderr_bytes.find("Usage"), std::string::npos) << result.stderr_bytes;
}

// The command lines besides the hook's: where each answers, with which status, and
// whether VERSION is recorded.
struct CommandLineCase {
    std::string name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string on_stdout;  // a text stdout holds, or "" for an empty stdout
    std::string on_stderr;  // the same for stderr
    bool records = false;   // 1.2.3 becomes the last seen version
};

// Gives gtest the case name to print; without it, a failure would dump the bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base.
class CommandLine : public VeskExecutableTest,
                    public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, AnswersAsItsFormSays) {
    const CommandLineCase& line = GetParam();
    const auto result = testing::run_tool(line.arguments, remind_environment());
    EXPECT_EQ(result.status.exit_code(), line.exit_code) << result.stderr_bytes;
    // Pairs each stream with the text it should hold, as pointers, so that neither is copied. An
    // empty expectation is strict: the stream must then hold nothing at all, not merely lack some
    // text.
    for (const auto& [stream, holds] : {std::pair{&result.stdout_bytes, &line.on_stdout},
                                        std::pair{&result.stderr_bytes, &line.on_stderr}}) {
        if (holds->empty()) {
            EXPECT_EQ(*stream, "");
        } else {
            EXPECT_NE(stream->find(*holds), std::string::npos) << *stream;
        }
    }
    if (line.records) {
        EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.2.3"})");
    } else {
        // The root starts out empty and this fixture lays nothing out, so anything found there was
        // written by the run. Help, version output and refused command lines must leave no trace.
        EXPECT_TRUE(std::filesystem::is_empty(root_.path()));
    }
}

// Shared by the three cases that ask for the command's help before it, after it and after its
// version: each must reach the same usage text.
const std::string kRemindUsage = "Usage: vesk version-remind [OPTIONS] VERSION\n";
const std::string kVersionLine = "vesk " VESK_EXPECTED_VERSION "\n";

// Status 2 stands for a command line that does not fit, status 1 for a VERSION argument that is no
// semver version. That splits two similar inputs: "-x" is an unknown option and gives 2, while
// "-1.2.3" is taken as the version because a digit follows the dash, and gives 1. After "--" even
// "-h" is a version. A --version anywhere in these lines wins over help and over the command, so
// "version-remind 1.2.3" then records nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "  hook-idle   ", ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, "  version-remind   ", ""},
        CommandLineCase{"VersionBeforeHelp", {"--help", "--version"}, 0, kVersionLine, ""},
        CommandLineCase{"VersionBeforeTheCommand",
                        {"--version", "version-remind", "1.2.3"},
                        0,
                        kVersionLine,
                        ""},
        CommandLineCase{"RemindHelp", {"version-remind", "--help"}, 0, kRemindUsage, ""},
        CommandLineCase{
            "RemindHelpBeforeTheCommand", {"-h", "version-remind"}, 0, kRemindUsage, ""},
        CommandLineCase{
            "RemindHelpAfterVersion", {"version-remind", "1.2.3", "-h"}, 0, kRemindUsage, ""},
        CommandLineCase{"VersionAfterDoubleDash",
                        {"version-remind", "--", "1.2.3"},
                        0,
                        "",
                        "vesk version-remind: recorded 1.2.3 as the last seen version\n",
                        true},
        CommandLineCase{"OptionAfterDoubleDashIsAVersion",
                        {"version-remind", "--", "-h"},
                        1,
                        "",
                        "'-h' is not a valid semver version"},
        CommandLineCase{"DashAndDigitIsAVersion",
                        {"version-remind", "-1.2.3"},
                        1,
                        "",
                        "'-1.2.3' is not a valid semver version"},
        CommandLineCase{
            "NoCommand", {"--unknown"}, 2, "", "ERROR: RequiredError: A subcommand is required\n"},
        CommandLineCase{"NoVersionAfterDoubleDash",
                        {"version-remind", "--"},
                        2,
                        "",
                        "ERROR: RequiredError: VERSION is required\n"},
        CommandLineCase{"SecondVersion",
                        {"version-remind", "1.2.3", "1.2.4"},
                        2,
                        "",
                        "ERROR: version-remind: The following argument was not expected: 1.2.4\n"},
        CommandLineCase{"SeveralExtras",
                        {"version-remind", "1.2.3", "x", "-y"},
                        2,
                        "",
                        "ERROR: version-remind: The following arguments were not expected: -y x\n"},
        CommandLineCase{"UnknownOptionOfTheCommand",
                        {"version-remind", "-x", "1.2.3"},
                        2,
                        "",
                        "ERROR: version-remind: The following argument was not expected: -x\n"},
        CommandLineCase{"UnknownOptionBeforeTheCommand",
                        {"--unknown", "version-remind", "1.2.3"},
                        2,
                        "",
                        "ERROR: vesk: The following argument was not expected: --unknown\n"}),
    [](const auto& test) { return test.param.name; });

// Command lines a host may get wrong: the hook still runs, exits 0 and prints nothing.
class HookCommandLine : public VeskExecutableTest,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HookCommandLine, RunsTheHookNotingWhatItIgnored) {
    lay_out_mismatch();
    const auto result =
        testing::run_tool(GetParam(), hook_environment(), std::string(kSessionInput));
    EXPECT_EQ(result.status.exit_code(), 0) << result.stderr_bytes;
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_TRUE(all_lines_prefixed(result.stderr_bytes, "vesk hook-idle: "));
    // Each argument besides the command must be named in a note of its own, including --help: for
    // the hook it is no request for usage, since stdout has to stay empty.
    for (const auto& argument : GetParam()) {
        if (argument != "hook-idle") {
            EXPECT_NE(result.stderr_bytes.find("ignoring argument '" + argument + "'"),
                      std::string::npos)
                << result.stderr_bytes;
        }
    }
    // Ignoring arguments must not cost the turn its work, so the notice is still queued.
    EXPECT_EQ(version_change_bodies().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Table, HookCommandLine,
                         ::testing::Values(std::vector<std::string>{"hook-idle", "extra"},
                                           std::vector<std::string>{"hook-idle", "--unknown", "-x"},
                                           std::vector<std::string>{"hook-idle", "--help"},
                                           std::vector<std::string>{"--verbose", "hook-idle"}),
                         [](const auto& param_info) {
                             return "Case" + std::to_string(param_info.index);
                         });

// The plain successful turn, against which the damaged ones can be read: no output on either
// stream, one notice that names the old version, and a sentinel moved up to 1.10.10 so that the
// next turn has nothing to announce.
TEST_F(VeskExecutableTest, HookQueuesTheNoticeAndPrintsNothing) {
    lay_out_mismatch();
    const auto result =
        testing::run_tool({"hook-idle"}, hook_environment(), std::string(kSessionInput));
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, "");
    const auto bodies = version_change_bodies();
    ASSERT_EQ(bodies.size(), 1U);
    EXPECT_NE(bodies[0].find("<old>1.10.9</old>"), std::string::npos) << bodies[0];
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

TEST_F(VeskExecutableTest, ConcurrentHookRunsQueueOneNotice) {
    lay_out_mismatch();
    const Environment environment = hook_environment();
    // Sized before any thread starts, so the vector never reallocates while threads hold
    // references to its elements. Each thread writes its own slot, and no lock is needed.
    std::vector<std::optional<vc_process::Communication>> results(8);
    {
        // Leaving the inner block destroys the jthreads, which joins them; the results are
        // complete before the loop below reads them.
        std::vector<std::jthread> runs;
        for (auto& result : results) {
            runs.emplace_back([&result, &environment] {
                result.emplace(
                    testing::run_tool({"hook-idle"}, environment, std::string(kSessionInput)));
            });
        }
    }
    for (const auto& result : results) {
        // An empty slot would mean that its thread stored no result, and reading through it would
        // be undefined, so the test stops here.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status.exit_code(), 0);
        EXPECT_EQ(result->stdout_bytes, "");
    }
    // All eight runs start from the same mismatch, yet one notice may come of it: a run that comes
    // later must find the work already done.
    EXPECT_EQ(version_change_bodies().size(), 1U);
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
}

struct HostileCase {
    std::string name;
    // Runs after lay_out_mismatch() and before the hook, so it changes a layout that would
    // otherwise give a notice.
    std::function<void(const std::filesystem::path& root)> damage;
    std::string input;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HookUnderHostileConditions : public VeskExecutableTest,
                                   public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HookUnderHostileConditions, ExitsZeroWithBlankStdoutAndPrefixedNotes) {
    lay_out_mismatch();
    GetParam().damage(root_.path());
    const auto result = testing::run_tool({"hook-idle"}, hook_environment(), GetParam().input);
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    // all_lines_prefixed accepts an empty text, so this check is what makes the hook say something
    // about the damage. The sentinel and the spool are left unchecked.
    EXPECT_NE(result.stderr_bytes, "");
    EXPECT_TRUE(all_lines_prefixed(result.stderr_bytes, "vesk hook-idle: "));
}

void no_damage(const std::filesystem::path& /*root*/) {}

// BinaryInput passes its length of 9 because the text begins with a zero byte; built from the
// pointer alone, the string would be empty and repeat the first case. HugeInput is 3 MiB of
// opening braces that never close. The remaining cases send a good input and damage a file
// instead.
INSTANTIATE_TEST_SUITE_P(
    Table, HookUnderHostileConditions,
    ::testing::Values(
        HostileCase{"EmptyInput", no_damage, ""},
        HostileCase{"BinaryInput", no_damage, std::string("\x00\xff\xfe{\n\x1b[2J", 9)},
        HostileCase{"HugeInput", no_damage, std::string(3 * 1024 * 1024, '{')},
        HostileCase{"WrongTypes", no_damage, R"({"session_id":1,"stop_hook_active":"yes"})"},
        HostileCase{"GarbledPerchRecord",
                    [](const std::filesystem::path& root) {
                        testing::write_file(root / "veskery" / "test-vesk" / "info.json",
                                            "\x01garbage");
                    },
                    std::string(kSessionInput)},
        HostileCase{"SentinelIsADirectory",
                    [](const std::filesystem::path& root) {
                        // The file has to go first, as a directory cannot be created under a name
                        // that is taken.
                        std::filesystem::remove(root / "last-seen-version.json");
                        std::filesystem::create_directory(root / "last-seen-version.json");
                    },
                    std::string(kSessionInput)},
        HostileCase{"ChangelogIsADirectory",
                    [](const std::filesystem::path& root) {
                        std::filesystem::remove(root / "CHANGELOG.md");
                        std::filesystem::create_directory(root / "CHANGELOG.md");
                    },
                    std::string(kSessionInput)},
        HostileCase{"SpoolIsCorrupt",
                    [](const std::filesystem::path& root) {
                        // The layout creates no spool, so the hook meets these 8192 equal bytes
                        // where it would otherwise create its database.
                        testing::write_file(root / "veskery" / "test-vesk" / "spool.db",
                                            std::string(8192, '\x5a'));
                    },
                    std::string(kSessionInput)},
        HostileCase{"LockFileIsADirectory",
                    [](const std::filesystem::path& root) {
                        // Takes the name of the hook's lock file, so the hook cannot open it as a
                        // regular file for writing.
                        std::filesystem::create_directory(root / ".vesk.lock");
                    },
                    std::string(kSessionInput)}),
    [](const auto& test) { return test.param.name; });

// Standard inputs a careless host may hand the hook that cannot be read as a document:
// the hook notes why, touches nothing and ends at once with status 0.
struct UnreadableInputCase {
    std::string name;
    // Returns the stream for the child's standard input. A descriptor opened for it goes into
    // keep_open, which belongs to the caller, because the stream is made from the bare descriptor
    // number and the child starts after this function has returned.
    std::function<vc_process::ChildStream(const std::filesystem::path& root,
                                          std::optional<FileDescriptor>& keep_open)>
        open;
    std::string note;
};

void PrintTo(const UnreadableInputCase& c, std::ostream* out) { *out << c.name; }

class UnreadableHookInput : public VeskExecutableTest,
                            public ::testing::WithParamInterface<UnreadableInputCase> {};

TEST_P(UnreadableHookInput, IsNotedAndSkipsTheTurn) {
    lay_out_mismatch();
    // Lives until the end of the test, so a descriptor stored here is still open when the child is
    // started.
    std::optional<FileDescriptor> descriptor;
    const auto input = GetParam().open(root_.path(), descriptor);
    const auto result = testing::run_tool_reading({"hook-idle"}, hook_environment(), input);
    // Stops the test on a hang, since the status and output of a run that was cut off would say
    // nothing about the hook's answer.
    ASSERT_FALSE(result.timed_out) << "the hook hung on its input";
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_NE(result.stderr_bytes.find(GetParam().note), std::string::npos) << result.stderr_bytes;
    EXPECT_TRUE(all_lines_prefixed(result.stderr_bytes, "vesk hook-idle: "));
    // The turn must be skipped as a whole: with the sentinel still at 1.10.9 and no spool, a later
    // turn with readable input can announce the change.
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
    EXPECT_FALSE(std::filesystem::exists(spool()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableHookInput,
    ::testing::Values(
        UnreadableInputCase{"Directory",
                            [](const std::filesystem::path& root, auto& keep_open) {
                                // A directory can be opened for reading, but read() on it fails
                                // with EISDIR, which gives the "Is a directory" in the note.
                                keep_open = FileDescriptor::open(root, O_RDONLY | O_DIRECTORY);
                                return vc_process::ChildStream::from(keep_open->get());
                            },
                            "cannot read hook input: Is a directory; skipped"},
        UnreadableInputCase{"WriteOnlyDescriptor",
                            [](const std::filesystem::path& root, auto& keep_open) {
                                // The descriptor is valid but not open for reading, so read()
                                // fails with EBADF. That is the same error as for a descriptor
                                // that is not open at all.
                                keep_open = FileDescriptor::open(root / "input.json",
                                                                 O_WRONLY | O_CREAT, 0644);
                                return vc_process::ChildStream::from(keep_open->get());
                            },
                            "cannot read hook input: Bad file descriptor; skipped"},
        UnreadableInputCase{"Closed",
                            [](const std::filesystem::path& /*root*/, auto& /*keep_open*/) {
                                // Here there is nothing to keep open. The expected note speaks of
                                // an empty input, unlike the write-only case, where the read error
                                // itself is reported.
                                return vc_process::ChildStream::closed();
                            },
                            "hook input is empty; skipped"}),
    [](const auto& test) { return test.param.name; });

// A host that keeps its end of the input pipe open: the hook takes the document once it
// ends, and waits for no more than its patience for one that never does.
struct OpenInputCase {
    std::string name;
    std::string written;
    std::string note;  // empty: the turn queues the notice
};

void PrintTo(const OpenInputCase& c, std::ostream* out) { *out << c.name; }

class HookInputLeftOpen : public VeskExecutableTest,
                          public ::testing::WithParamInterface<OpenInputCase> {};

TEST_P(HookInputLeftOpen, EndsTheReadWithTheDocumentOrItsPatience) {
    lay_out_mismatch();
    // Both ends belong to the test until it returns, so the pipe does not reach its end while the
    // hook reads. The hook must see from the bytes alone that the document is complete.
    const vc_process::Pipe input = vc_process::Pipe::create();
    const std::string& written = GetParam().written;
    // Writing before a reader exists works because these texts are far smaller than a pipe's
    // buffer; a longer one could block here for good. The check that the whole text went in also
    // covers the empty one, for which write() returns 0.
    ASSERT_EQ(::write(input.write_end.get(), written.data(), written.size()),
              static_cast<ssize_t>(written.size()));
    const auto result = testing::run_tool_reading(
        {"hook-idle"}, hook_environment(), vc_process::ChildStream::from(input.read_end.get()));
    ASSERT_FALSE(result.timed_out) << "the hook waited for the end of its input";
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    // An empty note stands for a turn that went through, which must also be silent. Otherwise the
    // note has to be all of stderr, and the turn must have left the sentinel and the spool alone.
    if (GetParam().note.empty()) {
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(version_change_bodies().size(), 1U);
    } else {
        EXPECT_EQ(result.stderr_bytes, "vesk hook-idle: " + GetParam().note + "\n");
        EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
        EXPECT_FALSE(std::filesystem::exists(spool()));
    }
}

// Finding the end of the document means following strings as well as brackets. In the second case,
// "/a}\"{]/b" holds brackets and an escaped quote that must not count. In the last, one "}" is
// inside a string, so outside strings two brackets open and just one closes; the hook keeps
// waiting until its 2000 ms are over.
INSTANTIATE_TEST_SUITE_P(
    Table, HookInputLeftOpen,
    ::testing::Values(
        OpenInputCase{"WholeDocument", std::string(kSessionInput), ""},
        OpenInputCase{"WholeDocumentWithBracesInStrings",
                      R"({"session_id":"test-session","cwd":"/a}\"{]/b","x":[{"y":"}"}]})", ""},
        OpenInputCase{"Nothing", "", "hook input did not end within 2000 ms; skipped"},
        OpenInputCase{"UnfinishedDocument", R"({"session_id":"test-session","x":["}"})",
                      "hook input did not end within 2000 ms; skipped"}),
    [](const auto& test) { return test.param.name; });

// Lowers this process's file-size limit while it lives; a child started meanwhile keeps
// the lowered one.
class ScopedFileSizeLimit {
  public:
    // The limit applies to the whole process, so while an object lives, this process's own file
    // writes on all threads are bound by it too. Throws if the limit cannot be read or set, and
    // then no destructor runs and nothing needs restoring.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
            throw std::system_error(errno, std::generic_category(), "getrlimit");
        }
        // Lowers the soft limit and keeps the hard one: an unprivileged process may raise its soft
        // limit up to the hard one again, but could not raise a lowered hard limit back.
        const rlimit lowered{.rlim_cur = bytes, .rlim_max = saved_.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
            throw std::system_error(errno, std::generic_category(), "setrlimit");
        }
    }
    // A copy would set the saved limit a second time, possibly while another object still relies
    // on the lowered one.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    // A destructor has no good way to report a failure, so the result is dropped explicitly.
    ~ScopedFileSizeLimit() { static_cast<void>(::setrlimit(RLIMIT_FSIZE, &saved_)); }

  private:
    rlimit saved_{};
};

// A write past the file-size limit raises SIGXFSZ, which kills by default: the hook takes
// the failed write for what it is, and the next turn, without the limit, announces.
TEST_F(VeskExecutableTest, AWritePastTheFileSizeLimitIsANoteNotADeath) {
    lay_out_mismatch();
    // The lambda bounds the life of the limit: it is lifted as soon as the child has finished,
    // before the checks and the second run, which needs to write its files in full.
    const vc_process::Communication limited = [this] {
        const ScopedFileSizeLimit limit(4096);  // a new spool takes several 4 KiB pages
        return testing::run_tool({"hook-idle"}, hook_environment(), std::string(kSessionInput));
    }();
    // gtest evaluates the streamed message on failure alone, so signal() is dereferenced only when
    // it holds a value.
    EXPECT_FALSE(limited.status.signal()) << "killed by signal " << *limited.status.signal();
    EXPECT_EQ(limited.status.exit_code(), 0);
    EXPECT_EQ(limited.stdout_bytes, "");
    // "File too large" is the system's text for EFBIG, the error a write past the limit gives once
    // SIGXFSZ no longer kills the process.
    EXPECT_NE(limited.stderr_bytes.find("File too large"), std::string::npos)
        << limited.stderr_bytes;
    EXPECT_TRUE(
        all_lines_prefixed(without_gcov_complaints(limited.stderr_bytes), "vesk hook-idle: "));
    // Had the failed turn recorded 1.10.10, the notice would be lost, because the next turn would
    // see no difference in versions.
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
    // No temporary file may remain anywhere under the root after the failed write.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    const auto next =
        testing::run_tool({"hook-idle"}, hook_environment(), std::string(kSessionInput));
    EXPECT_EQ(next.status.exit_code(), 0) << next.stderr_bytes;
    EXPECT_EQ(version_change_bodies().size(), 1U);
}

// The files a real user's turns create must stay usable by that user on every later
// turn (root would not notice a missing write bit) and never writable by others.
TEST_F(VeskExecutableTest, CreatesItsFilesWithTheModesItsOwnerNeeds) {
    // The child inherits this mask, so the modes expected below do not depend on who runs the
    // tests: a file created with 0666 ends up as 0644 and a directory created with 0777 as 0755.
    const vc_testkit::ScopedUmask umask(022);
    // This layout has a live perch and a psyche perch beside it, in place of the single listening
    // one from lay_out_mismatch(), because the quiet turn below has to leave its mark in the
    // psyche's directory.
    testing::write_perch(veskery(), "test-live", "test-session", "live");
    testing::write_perch(veskery(), "test-live-psyche", "test-session-psyche", "psyche");
    testing::write_file(root_.path() / "CHANGELOG.md", testing::kSixEntryChangelog);
    testing::write_file(sentinel(), R"({"version":"1.10.9"})");
    testing::wait_until_settled(veskery());
    for (int turn = 0; turn < 2; ++turn) {  // a notice, then a quiet turn that marks the psyche
        const auto result =
            testing::run_tool({"hook-idle"}, hook_environment(), std::string(kSessionInput));
        ASSERT_EQ(result.status.exit_code(), 0);
        ASSERT_EQ(result.stderr_bytes, "") << "turn " << turn;
    }
    // With the old file gone, version-remind has to create the sentinel itself, so the mode
    // checked below is that of a newly created file.
    std::filesystem::remove(sentinel());
    ASSERT_EQ(
        testing::run_tool({"version-remind", "1.10.9"}, remind_environment()).status.exit_code(),
        0);

    const std::filesystem::path index_dir = root_.path() / ".vesk-perch-index";
    std::vector<std::pair<std::filesystem::path, mode_t>> expected{
        {root_.path() / ".vesk.lock", 0600},
        {sentinel(), 0644},
        {veskery() / "test-live" / "spool.db", 0644},
        {veskery() / "test-live-psyche" / ".more-done", 0644},
        {index_dir, 0755},
    };
    // Stops here if the directory is missing, as the iterator below would throw instead of
    // reporting a failed check.
    ASSERT_TRUE(std::filesystem::is_directory(index_dir));
    for (const auto& entry : std::filesystem::directory_iterator(index_dir)) {
        // The names of the index entries are not fixed here, so whatever the directory holds is
        // added, and each entry must be 0644.
        expected.emplace_back(entry.path(), 0644);
    }
    // Five paths are listed by hand, so a sixth proves that the loop found at least one index
    // entry. Without this check an empty index would pass unnoticed.
    ASSERT_GT(expected.size(), 5U) << "the perch index holds no entry";
    for (const auto& [path, mode] : expected) {
        struct stat status {};
        // lstat does not follow links, so a symbolic link in place of a file would be judged by
        // its own mode.
        ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
        // The mask removes the file type bits and keeps the permissions along with the setuid,
        // setgid and sticky bits, so an unexpected special bit fails too.
        EXPECT_EQ(status.st_mode & 07777, mode)
            << path << " has mode " << std::oct << (status.st_mode & 07777);
    }
}

TEST_F(VeskExecutableTest, HookWithAMissingProductHomeDoesNothing) {
    Environment environment = hook_environment();
    // Changes the product home alone; the home directory and the plugin root still exist. The hook
    // must not create the missing directory, whereas version-remind does create a missing home.
    environment["KVR_HOME"] = (root_.path() / "absent").string();
    const auto result = testing::run_tool({"hook-idle"}, environment, std::string(kSessionInput));
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "absent"));
}

// A version the hook could not read back once recorded is refused like one that is none.
TEST_F(VeskExecutableTest, RemindRefusesWhatTheHookCouldNotReadBackBeforeWritingAnything) {
    // This is valid semver, with the letters as its prerelease part, so its length is the sole
    // reason to refuse it: 7 bytes of "1.10.9-" and 70000 letters make the 70007 in the message.
    const std::string too_long = "1.10.9-" + std::string(70000, 'a');
    // The long version is quoted through quote_for_note, the program's own function, so the
    // expected message follows whatever form that gives to a long text.
    for (const auto& [version, error] :
         {std::pair{std::string("not-a-version"),
                    std::string("'not-a-version' is not a valid semver version "
                                "(expected MAJOR.MINOR.PATCH, see semver.org)")},
          std::pair{too_long, quote_for_note(too_long) +
                                  " is 70007 bytes long; the hook reads back a recorded "
                                  "version of at most " +
                                  std::to_string(kMaxRecordedVersionBytes) + " bytes"}}) {
        const auto result = testing::run_tool({"version-remind", version}, remind_environment());
        EXPECT_EQ(result.status.exit_code(), 1);
        EXPECT_EQ(result.stdout_bytes, "");
        EXPECT_EQ(result.stderr_bytes, "vesk version-remind: " + error + "\n");
        // Refusal must come before the first write: not even a lock file may appear in the root.
        EXPECT_TRUE(std::filesystem::is_empty(root_.path()));
    }
}

TEST_F(VeskExecutableTest, RemindWithoutVersionFailsWithUsage) {
    const auto result = testing::run_tool({"version-remind"}, remind_environment());
    EXPECT_EQ(result.status.exit_code(), 2);
    EXPECT_NE(result.stderr_bytes.find("VERSION"), std::string::npos) << result.stderr_bytes;
    // A missing VERSION is a command line error with status 2, and like the refused versions above
    // it must leave the root empty.
    EXPECT_TRUE(std::filesystem::is_empty(root_.path()));
}

TEST_F(VeskExecutableTest, RemindRollsTheRecordedVersionBack) {
    testing::write_file(sentinel(), R"({"version":"1.10.10"})");
    Environment environment = remind_environment();
    // The current version equals the recorded one, yet the older argument must win. The sentinel
    // then differs from the current version again, which is the state that lay_out_mismatch() sets
    // up for a notice.
    environment["KVR_OVERRIDE_PKG_VERSION"] = "1.10.10";
    const auto result = testing::run_tool({"version-remind", "1.10.9"}, environment);
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.9"})");
}

TEST_F(VeskExecutableTest, RemindCreatesAMissingProductHome) {
    Environment environment = remind_environment();
    // Without KVR_HOME the product home falls back to .kvr under the home directory. That
    // directory does not exist yet, so the command has to create it before it can record the
    // version.
    environment.erase("KVR_HOME");
    const auto result = testing::run_tool({"version-remind", "2.0.0-rc.1"}, environment);
    EXPECT_EQ(result.status.exit_code(), 0);
    EXPECT_EQ(testing::read_file(root_.path() / ".kvr" / "last-seen-version.json"),
              R"({"version":"2.0.0-rc.1"})");
}

TEST_F(VeskExecutableTest, RemindReportsASentinelItCannotWrite) {
    // A directory under the sentinel's name makes the write fail, although the version and the
    // command line are in order. Status 3 sets this apart from a bad version (1) and a bad command
    // line (2).
    std::filesystem::create_directory(sentinel());
    const auto result = testing::run_tool({"version-remind", "1.10.9"}, remind_environment());
    EXPECT_EQ(result.status.exit_code(), 3);
    EXPECT_NE(result.stderr_bytes.find("vesk version-remind: cannot record 1.10.9: "),
              std::string::npos)
        << result.stderr_bytes;
    EXPECT_TRUE(all_lines_prefixed(result.stderr_bytes, "vesk version-remind: "));
    // The command must leave what stands in its way as it is, rather than remove it to make room
    // for the file.
    EXPECT_TRUE(std::filesystem::is_directory(sentinel()));
}

}  // namespace
}  // namespace vesk
