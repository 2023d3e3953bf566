/*
 * Tests descriptor ownership, pipe transfer, descriptor flags and SIGPIPE handling against real
 * kernel descriptors. Raw numbers are noted before a move or close, so that fcntl can tell
 * afterwards whether the kernel still has them open. Large transfers write from a second thread,
 * since a pipe cannot hold the whole text. The descriptor limit and the signal mask are changed
 * only through scoped objects, which must end before later code relies on the old state.
 */
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_process/file_descriptor.hpp>
#include <vc_process/pipe.hpp>
#include <vc_process/sigpipe_block.hpp>
#include <vc_testkit/sanitizers.hpp>

namespace vc_process::testing {
namespace {

// A closed number can be handed out again by the next open, so the answer is only meaningful while
// nothing else opens descriptors in between.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

bool closes_on_exec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    // The sign is tested first because a failed call returns -1, which has every bit set and would
    // pass for FD_CLOEXEC.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

TEST(FileDescriptor, ClosesWhenItsOwnerEndsOrTakesAnother) {
    Pipe pipe = Pipe::create();
    const int read_end = pipe.read_end.get();
    const int write_end = pipe.write_end.get();
    {
        FileDescriptor owner(std::move(pipe.read_end));
        EXPECT_FALSE(pipe.read_end.is_open());
        // Taking the write end must close the read end held until now, or that descriptor would
        // leak.
        owner = std::move(pipe.write_end);
        EXPECT_FALSE(is_open(read_end));
        EXPECT_EQ(owner.get(), write_end);
    }
    EXPECT_FALSE(is_open(write_end));
}

// What one call gets: nothing while the pipe is empty, everything it holds,
// then end of file, which closes the descriptor.
TEST(FileDescriptor, ReadAvailableTakesWhatIsThereWithoutWaiting) {
    Pipe pipe = Pipe::create();
    // Without this the first read would block for good: the pipe is empty and its write end is
    // still open in this thread.
    pipe.read_end.set_non_blocking();
    std::string got = "kept ";
    pipe.read_end.read_available(got);
    EXPECT_EQ(got, "kept ");
    EXPECT_TRUE(pipe.read_end.is_open());

    // More than one read's buffer, so a single read would leave some behind.
    const std::string text(100000, 'x');
    std::jthread writer([&] { pipe.write_end.write_all(text); });
    // An empty pipe returns at once, so the loop polls until 5 bytes of "kept " and 100000 of text
    // are there, 100005 in all.
    while (got.size() < 5 + text.size()) {
        pipe.read_end.read_available(got);
    }
    writer.join();
    EXPECT_EQ(got, "kept " + text);
    EXPECT_TRUE(pipe.read_end.is_open());

    pipe.write_end.reset();
    pipe.read_end.read_available(got);
    EXPECT_FALSE(pipe.read_end.is_open());
    EXPECT_EQ(got, "kept " + text);
}

// A pipe takes far less than the text at a time, so both loops must go on
// until every byte went through.
TEST(FileDescriptor, WritesAndReadsEveryByteThroughAPipe) {
    Pipe pipe = Pipe::create();
    std::string text(8 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide the power-of-two sizes usual
        // for buffers, so a lost or swapped block shifts it and shows in the comparison.
        text[i] = static_cast<char>(i * 7 % 251);
    }
    std::jthread writer([&] {
        pipe.write_end.write_all(text);
        // Reading to the end finishes only when the write end is closed; without this reset the
        // join below would never be reached.
        pipe.write_end.reset();
    });
    const std::string read = pipe.read_end.read_to_end();
    writer.join();
    EXPECT_EQ(read, text);
}

TEST(FileDescriptor, SetNonBlockingKeepsTheOtherFlags) {
    FileDescriptor file(::open("/dev/null", O_WRONLY | O_APPEND | O_CLOEXEC));
    // Setting status flags replaces the whole set, so the old flags have to be read and kept, here
    // O_APPEND.
    file.set_non_blocking();
    const int flags = ::fcntl(file.get(), F_GETFL);
    EXPECT_NE(flags & O_NONBLOCK, 0);
    EXPECT_NE(flags & O_APPEND, 0);
}

TEST(Pipe, BothEndsCloseOnExec) {
    const Pipe pipe = Pipe::create();
    EXPECT_TRUE(closes_on_exec(pipe.read_end.get()));
    EXPECT_TRUE(closes_on_exec(pipe.write_end.get()));
}

// Lowers this process's descriptor limit to what it uses for one scope.
class NoFreeDescriptors {
  public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        // open returns the lowest free number, and a soft limit of n allows only numbers below n.
        // If 3 is the lowest free one, the limit becomes 3 and the next open fails, while
        // descriptors already open keep working.
        const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest_free);
        rlimit none = previous_;
        none.rlim_cur = static_cast<rlim_t>(lowest_free);
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &previous_); }

  private:
    rlimit previous_{};
};

TEST(Pipe, ThatCannotBeCreatedSaysSoWithTheCause) {
    if (vc_testkit::kBuiltWithAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors inside Pipe::create";
    }
    const NoFreeDescriptors limit;
    try {
        static_cast<void>(Pipe::create());
        ADD_FAILURE() << "no descriptor was free for a pipe";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::too_many_files_open);
        EXPECT_STREQ(error.what(), "cannot create pipe: Too many open files");
    }
}

bool sigpipe_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

TEST(SigpipeBlock, WriteToAPipeWithoutReaderFailsAndLeavesNoSignalBehind) {
    // The mask may have SIGPIPE blocked already, so the end of the block is compared with this
    // state and not with unblocked.
    const bool blocked_before = sigpipe_blocked();
    Pipe pipe = Pipe::create();
    pipe.read_end.reset();
    {
        SigpipeBlock block;
        EXPECT_TRUE(sigpipe_blocked());
        EXPECT_EQ(::write(pipe.write_end.get(), "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        EXPECT_TRUE(sigpipe_pending());
        // Has to come before the block ends: a signal still pending when SIGPIPE is unblocked
        // would be delivered, and its default action ends the process.
        block.take_back_raised_signal();
        EXPECT_FALSE(sigpipe_pending());
    }
    EXPECT_EQ(sigpipe_blocked(), blocked_before);
}

}  // namespace
}  // namespace vc_process::testing
