/*
 * Checks starting, watching, signalling and reaping child processes against real probe programs.
 * Most tests build a Command, start it with ChildProcess::spawn and compare the probe's output or
 * exit code with what was asked for; run and finish do this in one step for children that end by
 * themselves. Long sleeps stand for a child that would not end in time, so the tests using them
 * finish quickly only if a signal gets through. Some tests first disturb this process, by opening
 * descriptors or changing signal settings, to show that the child does not inherit the change.
 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>
#include <vc_process/child_process.hpp>
#include <vc_process/pipe.hpp>

#include "probes.hpp"

namespace vc_process::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Whatever the child wrote to its stdout until it closed it, then how it ended.
struct Finished {
    std::string output;
    WaitStatus status;
};

Finished finish(ChildProcess& child) {
    // The order matters. Closing the input first gives a child that reads stdin its end of file.
    // Reading to the end before waiting keeps a child with much output from blocking on a full
    // pipe while this process waits for its exit.
    child.input().reset();
    std::string output = child.output().read_to_end();
    return Finished{std::move(output), child.wait()};
}

Finished run(const Command& command) {
    ChildProcess child = ChildProcess::spawn(command);
    return finish(child);
}

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;
    // In each case one of these two is set and the other is empty, as a child ends either by
    // exiting or by a signal.
    std::optional<int> exit_code;
    std::optional<int> signal;
};

class EndsOfAChild : public ::testing::TestWithParam<ExitCase> {};

TEST_P(EndsOfAChild, AreReportedAsExitCodeOrSignal) {
    const Finished finished = run(child_probe(GetParam().arguments));
    EXPECT_EQ(finished.status.exit_code(), GetParam().exit_code);
    EXPECT_EQ(finished.status.signal(), GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndsOfAChild,
                         ::testing::Values(ExitCase{"zero", {"exit", "0"}, 0, std::nullopt},
                                           ExitCase{"seven", {"exit", "7"}, 7, std::nullopt},
                                           ExitCase{"abort", {"abort"}, std::nullopt, SIGABRT}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ChildProcess, GetsItsArgumentsAndExactlyTheGivenEnvironment) {
    // Set in this process but missing from the command's environment, so the probe must report it
    // as unset.
    ASSERT_EQ(::setenv("VC_PROCESS_PARENT_ONLY", "1", 1), 0);
    Command command = child_probe({"env", "VC_PROCESS_PARENT_ONLY", "VC_GIVEN", "VC_EMPTY"});
    // Replaces the whole environment and does not add to it. "VC_EMPTY=" shows that an empty value
    // is distinct from an unset variable.
    command.environment = {"VC_GIVEN=a value", "VC_EMPTY="};
    const Finished finished = run(command);
    ::unsetenv("VC_PROCESS_PARENT_ONLY");
    EXPECT_EQ(finished.output, "VC_PROCESS_PARENT_ONLY unset\nVC_GIVEN=a value\nVC_EMPTY=\n");
}

TEST(ChildProcess, GetsTheGivenProgramNameOrItsPathAsArgvZero) {
    Command command = process_probe({"argv0"});
    // Without a program name, argv[0] is the path of the executable; the name set below changes
    // argv[0] and not which file is run.
    EXPECT_EQ(run(command).output, command.executable.string());
    command.program_name = "named otherwise";
    EXPECT_EQ(run(command).output, "named otherwise");
}

// Descriptor 7 of the child is the pipe's write end, and the child's copy is
// the only one left once this process closes its own: end of file follows
// the child's bytes.
TEST(ChildProcess, GetsAPassedDescriptorAsTheGivenNumber) {
    Pipe pipe = Pipe::create();
    Command command = process_probe({"write", "7", "through seven"});
    command.passed_descriptors.push_back({pipe.write_end.get(), 7});
    ChildProcess child = ChildProcess::spawn(command);
    pipe.write_end.reset();
    EXPECT_EQ(pipe.read_end.read_to_end(), "through seven");
    EXPECT_EQ(child.wait().exit_code(), 0);
}

TEST(ChildProcess, WatchBecomesReadableOnlyOnceTheChildHasEnded) {
    ChildProcess child = ChildProcess::spawn(process_probe({"sleep", "10000"}));
    const FileDescriptor ended = child.watch();
    // Read at once, before the poll, because the flag must already be set when the descriptor is
    // handed out.
    const int flags = ::fcntl(ended.get(), F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "a pidfd must not reach later children";
    pollfd watched{ended.get(), POLLIN, 0};
    // A result of 0 means that the 100 ms passed without an event.
    EXPECT_EQ(::poll(&watched, 1, 100), 0) << "readable while the child still runs";
    child.send_signal(SIGKILL);
    // The result 1 is the number of ready descriptors. Polling does not reap the child, so the
    // wait below can still collect its status.
    EXPECT_EQ(::poll(&watched, 1, 10000), 1);
    EXPECT_EQ(child.wait().signal(), SIGKILL);
    EXPECT_THROW(static_cast<void>(child.watch()), std::system_error)
        << "a reaped child has nothing to watch";
}

TEST(ChildProcess, ThatCannotStartNamesTheExecutableAndTheCause) {
    try {
        // The failure has to come out of spawn itself, not as an exit code of a child that is
        // waited for later.
        static_cast<void>(ChildProcess::spawn(Command{.executable = "/nonexistent/program"}));
        FAIL() << "a missing executable must not start";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_STREQ(error.what(), "cannot start /nonexistent/program: No such file or directory");
    }
}

enum class Stream { closed, pipe, null_file, null_descriptor };

struct StreamsCase {
    const char* name;
    Stream input;
    Stream output;
    Stream errors;
    // The probe's exit code is the sum of the bits of its open streams: closed input with both
    // outputs open gives 2 + 4 = 6.
    int open_bits;  // 1 stdin, 2 stdout, 4 stderr
};

class StandardStreams : public ::testing::TestWithParam<StreamsCase> {};

TEST_P(StandardStreams, AreOpenExactlyAsAsked) {
    // Must stay open until spawn has run, since the null_descriptor cases hand its number to the
    // child.
    const FileDescriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(null.is_open());
    const auto child_stream = [&](Stream stream) {
        switch (stream) {
            case Stream::closed:
                return ChildStream::closed();
            case Stream::pipe:
                return ChildStream::pipe();
            case Stream::null_file:
                return ChildStream::file("/dev/null");
            case Stream::null_descriptor:
                // Leaves the switch for the return below it, which uses the open descriptor and
                // also gives the lambda a value on its last path.
                break;
        }
        return ChildStream::from(null.get());
    };
    Command command = process_probe({"streams"});
    command.input = child_stream(GetParam().input);
    command.output = child_stream(GetParam().output);
    command.errors = child_stream(GetParam().errors);
    ChildProcess child = ChildProcess::spawn(command);
    // Covers both directions at once: a stream closed by mistake lowers the code, and one left
    // open raises it.
    EXPECT_EQ(child.wait().exit_code(), GetParam().open_bits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardStreams,
    ::testing::Values(
        StreamsCase{"all_closed", Stream::closed, Stream::closed, Stream::closed, 0},
        StreamsCase{"outputs_closed", Stream::pipe, Stream::closed, Stream::closed, 1},
        StreamsCase{"stderr_closed", Stream::pipe, Stream::pipe, Stream::closed, 3},
        StreamsCase{"input_closed", Stream::closed, Stream::null_file, Stream::pipe, 6},
        StreamsCase{"descriptors_and_files", Stream::null_descriptor, Stream::null_descriptor,
                    Stream::null_file, 7}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

class InputFrom : public ::testing::TestWithParam<bool> {};

TEST_P(InputFrom, ADescriptorOrAFileReachesTheChild) {
    const vc_common::TemporaryDirectory directory("vc-process-input");
    const std::filesystem::path path = directory.path() / "input";
    {
        // The inner block closes the writer before the file is opened again for reading, which
        // gives a new descriptor positioned at the start.
        FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.is_open());
        file.write_all("the document");
    }
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    Command command = child_probe({"echo-stdin"});
    // The parameter picks the way in: true passes an open descriptor, false lets the path be
    // opened for the child. The probe must echo the same bytes either way.
    command.input = GetParam() ? ChildStream::from(file.get()) : ChildStream::file(path);
    const Finished finished = run(command);
    EXPECT_EQ(finished.output, "the document");
    EXPECT_EQ(finished.status.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputFrom, ::testing::Bool(), [](const auto& case_info) {
    return case_info.param ? "descriptor" : "file";
});

// The descriptors this process has open without close-on-exec: a child inherits those.
std::set<int> inheritable_descriptors() {
    std::set<int> inheritable;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        // A negative result means that the descriptor is no longer open, and such an entry is
        // skipped.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            inheritable.insert(fd);
        }
    }
    return inheritable;
}

TEST(ChildProcess, GetsNoDescriptorThisProcessOpenedForOthers) {
    // Taken before the pipe and the neighbour exist, so whatever the test runner itself left
    // inheritable is allowed, and what is opened below is not.
    std::set<int> expected = inheritable_descriptors();
    // The child has its three standard streams whatever this process has at those numbers; the set
    // absorbs duplicates.
    expected.insert({0, 1, 2});
    const Pipe unrelated = Pipe::create();
    // Kept running while the second child starts, so this process also holds its ends of the
    // neighbour's streams, which must not leak into the new child.
    ChildProcess neighbour = ChildProcess::spawn(process_probe({"sleep", "10000"}));
    ChildProcess child = ChildProcess::spawn(process_probe({"fds"}));
    const std::string listed = finish(child).output;

    std::string expected_text;
    for (const int fd : expected) {
        // The set iterates in ascending order, so the expected text is a sorted list with single
        // spaces, such as "0 1 2".
        expected_text += (expected_text.empty() ? "" : " ") + std::to_string(fd);
    }
    EXPECT_EQ(listed, expected_text);
}

// Blocks SIGUSR1 and ignores SIGUSR2 in this thread for one scope.
class DisturbedSignals {
  public:
    // The mask belongs to the calling thread and the ignored action to the whole process, and a
    // new program would normally inherit both. Each call saves the previous setting, which the
    // destructor needs.
    DisturbedSignals() {
        sigset_t user1;
        sigemptyset(&user1);
        sigaddset(&user1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &user1, &previous_mask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR2, &ignore, &previous_action_);
    }
    // A copy would restore the saved settings a second time.
    DisturbedSignals(const DisturbedSignals&) = delete;
    DisturbedSignals& operator=(const DisturbedSignals&) = delete;
    ~DisturbedSignals() {
        sigaction(SIGUSR2, &previous_action_, nullptr);
        pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }

  private:
    sigset_t previous_mask_;
    struct sigaction previous_action_;
};

// The signal set of a "SigBlk:" or "SigIgn:" line of /proc/<pid>/status.
std::uint64_t signal_set(const std::string& status, std::string_view field) {
    const auto at = status.find(std::string(field) + ":\t");
    if (at == std::string::npos) {
        throw std::runtime_error("no " + std::string(field) + " in " + status);
    }
    // Skips the field name, the colon and the tab, then reads 16 hexadecimal digits, which is a
    // 64-bit set.
    return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

// Signals are numbered from 1 and the set starts at bit 0, so signal 10 is bit 9, or 0x200.
std::uint64_t bit_of(int signal) { return std::uint64_t{1} << (signal - 1); }

TEST(ChildProcess, StartsWithNoBlockedAndNoIgnoredSignals) {
    // Must be alive while the children start, since they take over the settings in force at that
    // moment.
    const DisturbedSignals disturbed;
    Command guarded = process_probe({"signals"});
    guarded.guardian = GUARDIAN_PATH;
    // The same checks run for a direct child and for one behind a guardian, because the guardian
    // starts a program of its own and could pass on its settings.
    for (const Command& command : {process_probe({"signals"}), guarded}) {
        const std::string status = run(command).output;
        EXPECT_EQ(signal_set(status, "SigBlk"), 0U) << status;
        // posix_spawn (also the guardian's) leaves glibc's two internal
        // signals (32 and 33) ignored.
        EXPECT_EQ(signal_set(status, "SigIgn") & ~(bit_of(32) | bit_of(33)), 0U) << status;
    }
}

TEST(ChildProcess, RunsInTheGivenWorkingDirectory) {
    // If the tests themselves ran in "/", a child that merely inherited the directory would pass
    // as well.
    ASSERT_NE(std::filesystem::current_path(), "/");
    Command command = process_probe({"cwd"});
    command.working_directory = "/";
    EXPECT_EQ(run(command).output, "/");
}

TEST(ChildProcess, WaitWithUsageReportsThePeakMemory) {
    ChildProcess child = ChildProcess::spawn(process_probe({"allocate", "64"}));
    const UsageWait waited = child.wait_with_usage();
    EXPECT_EQ(waited.status.exit_code(), 0);
    // Linux gives ru_maxrss in KiB, so the limit is 65536 KiB, or 64 MiB. It is a lower bound, as
    // the program's own memory comes on top.
    EXPECT_GE(waited.usage.ru_maxrss, 64 * 1024);
}

struct DeadlineCase {
    const char* name;
    std::vector<std::string> arguments;
    // Counted from just after the start of the child; a negative value gives a deadline that has
    // already passed when the wait begins.
    milliseconds deadline;
    bool timed_out;
    std::optional<int> exit_code;
    std::optional<int> signal;
};

class WaitOrKill : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(WaitOrKill, KillsOnlyAChildStillRunningAtTheDeadline) {
    ChildProcess child = ChildProcess::spawn(process_probe(GetParam().arguments));
    const auto started = steady_clock::now();
    const DeadlineWait waited = child.wait_or_kill(started + GetParam().deadline);
    const auto took = steady_clock::now() - started;
    EXPECT_EQ(waited.timed_out, GetParam().timed_out);
    EXPECT_EQ(waited.status.exit_code(), GetParam().exit_code);
    EXPECT_EQ(waited.status.signal(), GetParam().signal);
    // Well below the 10 s sleep and the 20 s deadline, so it fails if the wait sits out the
    // child's sleep, or the deadline after the child has ended.
    EXPECT_LT(took, std::chrono::seconds(5));
    if (GetParam().timed_out) {
        // A kill must not come early: the 200 ms case may not return before 200 ms are over.
        EXPECT_GE(took, GetParam().deadline);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitOrKill,
    ::testing::Values(
        DeadlineCase{
            "still_running", {"sleep", "10000"}, milliseconds(200), true, std::nullopt, SIGKILL},
        DeadlineCase{"done_in_time", {"sleep", "50"}, milliseconds(20000), false, 0, std::nullopt},
        DeadlineCase{
            "deadline_passed", {"sleep", "10000"}, milliseconds(-10), true, std::nullopt, SIGKILL}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ChildProcess, SendSignalReachesTheChild) {
    ChildProcess child = ChildProcess::spawn(process_probe({"sleep", "10000"}));
    child.send_signal(SIGTERM);
    EXPECT_EQ(child.wait().signal(), SIGTERM);
}

TEST(ChildProcess, ReapedChildCanBeNeitherWaitedForNorSignalledAgain) {
    ChildProcess child = ChildProcess::spawn(child_probe({"exit", "0"}));
    ASSERT_EQ(child.wait().exit_code(), 0);
    // Another child of this process, which a second wait must not reap instead.
    ChildProcess other = ChildProcess::spawn(child_probe({"exit", "3"}));
    // The status was already collected, so the object must refuse. Its old pid may by now belong
    // to another process, which a signal could hit.
    EXPECT_THROW(static_cast<void>(child.wait()), std::system_error);
    EXPECT_THROW(child.send_signal(SIGTERM), std::system_error);
    // Exit code 3 proves that the failed calls above neither reaped nor signalled the other child.
    EXPECT_EQ(other.wait().exit_code(), 3);
}

// ECHILD means that this process has no such child left. A child that has ended but was not
// collected would be reaped by this very call, which then returns its pid, so the answer is false
// and a second call would say true.
bool is_reaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildProcess, OwnerThatNeverWaitedKillsAndReapsItsChild) {
    std::optional<ChildProcess> owner = ChildProcess::spawn(process_probe({"sleep", "10000"}));
    // Saved now, because the owner is gone by the time the pid is checked.
    const pid_t pid = owner->pid();
    {
        // The moved-from object owns nothing: its end leaves the child alone.
        ChildProcess moved_from = std::move(*owner);
        // Destroys the emptied object in the optional and moves the child back in. With the end of
        // moved_from at the brace, two objects that own nothing are destroyed while the child must
        // live on.
        owner.emplace(std::move(moved_from));
    }
    // Signal 0 delivers nothing and merely checks that the pid exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the child died with an object that no longer owned it";
    const auto started = steady_clock::now();
    owner.reset();
    // The child would sleep for 10 s, so returning within 5 s shows that the destructor kills it
    // and does not wait for a normal end.
    EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(is_reaped(pid));
}

// A child started to end with its parent, or through a guardian, is set up
// exactly as a spawned one: the same descriptors, standard streams, passed
// descriptor and directory.
struct ForkedCase {
    const char* name;
    std::vector<std::string> arguments;
};

class StartedToEndWithItsParent : public ::testing::TestWithParam<ForkedCase> {};

TEST_P(StartedToEndWithItsParent, IsSetUpAsASpawnedChild) {
    // Never passed to the command, so a start that leaks descriptors shows up as a longer list in
    // the "fds" case.
    const Pipe unrelated = Pipe::create();
    Pipe passed = Pipe::create();
    Command command = process_probe(GetParam().arguments);
    // Together with the directory and the passed descriptor, this moves the command away from the
    // defaults, so a way of starting that ignored a setting would give a different result.
    command.errors = ChildStream::closed();
    command.working_directory = "/";
    command.passed_descriptors.push_back({passed.write_end.get(), 7});
    // The plain start is the reference for the other two. The passed write end stays open in this
    // process throughout, because all three starts need it.
    const Finished spawned = run(command);
    command.end_with_parent = true;
    const Finished forked = run(command);
    EXPECT_EQ(forked.output, spawned.output);
    // The raw status is compared because the "streams" probe reports through its exit code.
    EXPECT_EQ(forked.status.raw(), spawned.status.raw());
    // Switched off again so that the guardian is tested by itself and not combined with the other
    // way of starting.
    command.end_with_parent = false;
    command.guardian = GUARDIAN_PATH;
    const Finished guarded = run(command);
    EXPECT_EQ(guarded.output, spawned.output);
    EXPECT_EQ(guarded.status.raw(), spawned.status.raw());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartedToEndWithItsParent,
                         ::testing::Values(ForkedCase{"descriptors", {"fds"}},
                                           ForkedCase{"streams", {"streams"}},
                                           ForkedCase{"directory", {"cwd"}},
                                           ForkedCase{"passed", {"write", "7", "seven"}}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ChildProcess, StartedToEndWithItsParentHasNoBlockedAndNoIgnoredSignals) {
    const DisturbedSignals disturbed;
    Command command = process_probe({"signals"});
    command.end_with_parent = true;
    const std::string status = run(command).output;
    EXPECT_EQ(signal_set(status, "SigBlk"), 0U) << status;
    // No signals are masked out here, unlike in the test for spawned children: this way of
    // starting must leave the ignored set completely empty.
    EXPECT_EQ(signal_set(status, "SigIgn"), 0U) << status;
}

TEST(ChildProcess, StartedToEndWithItsParentThatCannotStartNamesTheCause) {
    try {
        static_cast<void>(ChildProcess::spawn(
            Command{.executable = "/nonexistent/program", .end_with_parent = true}));
        FAIL() << "a missing executable must not start";
    } catch (const std::system_error& error) {
        // The same text as for a plain start, so a caller cannot tell from the message which way
        // was used.
        EXPECT_STREQ(error.what(), "cannot start /nonexistent/program: No such file or directory");
    }
}

// The kernel ends it when the thread that started it ends, whoever owns it.
TEST(ChildProcess, StartedToEndWithItsParentEndsWithTheStartingThread) {
    // Declared outside the thread so that the owner outlives it; otherwise the destructor would
    // kill the child and hide what is being tested.
    std::optional<ChildProcess> child;
    std::thread starter([&] {
        Command command = process_probe({"sleep", "30000"});
        command.end_with_parent = true;
        child.emplace(ChildProcess::spawn(command));
    });
    // Ends the starting thread, which is the event under test, and makes the child it stored
    // visible to this thread.
    starter.join();
    const DeadlineWait waited = child->wait_or_kill(steady_clock::now() + std::chrono::seconds(10));
    // A kill at the deadline would also report SIGKILL, so this is what shows that the signal came
    // from the kernel. The 10 s deadline lies well before the end of the 30 s sleep.
    EXPECT_FALSE(waited.timed_out);
    EXPECT_EQ(waited.status.signal(), SIGKILL);
}

}  // namespace
}  // namespace vc_process::testing
