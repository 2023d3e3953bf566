/*
 * Checks that Diagnostics turns each note into one prefixed, escaped line on a stream or a
 * descriptor, keeps to its bounds on length and count, and lets no failing sink throw at the
 * caller. The count of notes left out comes when the object ends, so the tests of that bound end
 * it in an inner scope before they look at the output. The interrupted-write test runs a writer
 * thread against a small pipe and shares a thread id and a signal counter with it. A closing table
 * checks quote_for_note by itself.
 */
#include "vesk/diagnostics.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vc_process/pipe.hpp>
#include <vc_testkit/case_name.hpp>
#include <vc_testkit/file_io.hpp>

namespace vesk {
namespace {

TEST(Diagnostics, WritesOnePrefixedLinePerNoteWithControlCharactersEscaped) {
    std::ostringstream out;
    Diagnostics diagnostics(out, "vesk hook-idle: ");
    diagnostics.note("first: ~ and ! and blanks stay");
    // The length 12 takes in the whole literal, with the last character counted as two bytes; a
    // longer text needs a larger number or loses its tail.
    diagnostics.note(std::string("a\nb\x01\x1f\x7f\r\t c\xc3\xa9", 12));
    EXPECT_EQ(out.str(),
              "vesk hook-idle: first: ~ and ! and blanks stay\n"
              "vesk hook-idle: a\\x0ab\\x01\\x1f\\x7f\\x0d\\x09 c\xc3\xa9\n");
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(Diagnostics, WritesAtMostItsBoundOfNotesThenSaysHowManyWereLeftOut) {
    // With a bound of 3, three notes bring no closing line, the fourth brings the singular form,
    // and 10000 notes leave out 10000 - 3 = 9997.
    for (const auto& [notes, expected] :
         {std::pair{3, std::string("vesk: 1\nvesk: 2\nvesk: 3\n")},
          std::pair{4, std::string("vesk: 1\nvesk: 2\nvesk: 3\nvesk: 1 more note left out\n")},
          std::pair{10000,
                    std::string("vesk: 1\nvesk: 2\nvesk: 3\nvesk: 9997 more notes left out\n")}}) {
        std::ostringstream out;
        {
            Diagnostics diagnostics(out, "vesk: ", 3);
            for (int note = 1; note <= notes; ++note) {
                diagnostics.note(std::to_string(note));
            }
        }
        EXPECT_EQ(out.str(), expected);
    }
}

// A long note keeps its start and its end, where the cause of a failure stands.
TEST(Diagnostics, ShortensALongNoteInTheMiddle) {
    struct LongNote {
        std::string message;
        std::string start;
        std::string end;
    };
    const std::string path(10000, 'p');
    // The bound counts bytes after escaping: kMaxNoteBytes newlines would just fit as they are,
    // but each becomes the four bytes \x0a, so that note is shortened too.
    for (const auto& [message, start, end] :
         {LongNote{"cannot open /" + path + ": Permission denied", "cannot open /ppp",
                   "ppp: Permission denied"},
          LongNote{std::string(kMaxNoteBytes, '\n'), "\\x0a\\x0a", "\\x0a\\x0a"},
          // a character of two bytes across either cut is left out whole
          LongNote{repeated("\xc3\xa9", kMaxNoteBytes) + "x", "\xc3\xa9", "\xc3\xa9x"}}) {
        std::ostringstream out;
        Diagnostics diagnostics(out, "vesk: ");
        diagnostics.note(message);
        const std::string line = out.str();
        // The " ... " counts towards kMaxNoteBytes, while the prefix and the final newline come on
        // top of it.
        EXPECT_LE(line.size(), std::string_view("vesk: \n").size() + kMaxNoteBytes);
        EXPECT_TRUE(line.starts_with("vesk: " + start)) << line;
        EXPECT_TRUE(line.ends_with(end + "\n")) << line;
        EXPECT_NE(line.find(" ... "), std::string::npos) << line;
        // The two-byte character is c3 followed by a9, so half a character left at one of the cuts
        // makes the counts differ.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\xc3'),
                  std::count(line.begin(), line.end(), '\xa9'));
    }
    std::ostringstream out;
    Diagnostics diagnostics(out, "vesk: ");
    // Exactly kMaxNoteBytes plain bytes still go out unshortened.
    const std::string longest(kMaxNoteBytes, 'x');
    diagnostics.note(longest);
    EXPECT_EQ(out.str(), "vesk: " + longest + "\n");
}

// Takes no byte: every write to a stream on it fails.
class RefusingBuffer final : public std::streambuf {
  protected:
    // The buffer has no put area, so characters end up here, and eof reports them as not taken.
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

TEST(Diagnostics, AFailingStreamIsIgnored) {
    RefusingBuffer refusing;
    std::ostream nowhere(&refusing);
    // With these flags the stream throws when a write fails; without them the check below could
    // not tell whether note() holds exceptions back.
    nowhere.exceptions(std::ios::badbit | std::ios::failbit);
    Diagnostics diagnostics(nowhere, "vesk hook-idle: ");
    EXPECT_NO_THROW(diagnostics.note("lost"));
}

TEST(Diagnostics, WritesToADescriptorOneLinePerNoteWithinItsBound) {
    vc_process::Pipe pipe = vc_process::Pipe::create();
    {
        Diagnostics diagnostics(pipe.write_end.get(), "vesk hook-idle: ", 2);
        diagnostics.note("first");
        diagnostics.note("a\nb");
        diagnostics.note("third");
    }
    // The reader meets end of file only once the write end is closed; until then read_to_end would
    // wait for more.
    pipe.write_end.reset();
    EXPECT_EQ(pipe.read_end.read_to_end(),
              "vesk hook-idle: first\n"
              "vesk hook-idle: a\\x0ab\n"
              "vesk hook-idle: 1 more note left out\n");
}

TEST(Diagnostics, AFailingDescriptorIsIgnored) {
    const vc_process::FileDescriptor read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(read_only.is_open());
    // Shows that writing to this descriptor really fails, so that the note below does meet an
    // error.
    EXPECT_FALSE(write_to_descriptor(read_only.get(), "lost"));
    Diagnostics diagnostics(read_only.get(), "vesk hook-idle: ");
    EXPECT_NO_THROW(diagnostics.note("lost"));
}

// Waits up to 10 s for `condition`, which a working test meets at once.
bool eventually(const std::function<bool()>& condition) {
    // The condition is tried before the clock is looked at, so one that already holds returns
    // without a sleep.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True while thread `tid` of this process waits inside write(2).
bool blocked_in_write(pid_t tid) {
    // The kernel starts this file with the number of the system call the thread is blocked in. The
    // space after the number keeps 1 from matching 16, and a file that cannot be read counts as
    // not blocked.
    const auto call = vc_testkit::read_file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    return call && call->starts_with(std::to_string(SYS_write) + " ");
}

std::atomic<int> interruptions{0};

extern "C" void count_interruption(int /*signal*/) { ++interruptions; }

// A signal handled while a note is being written interrupts write(2): before anything
// was written it fails with EINTR, after part of the line it returns a short count. The
// note goes on with the rest either way and arrives whole.
class InterruptedNote : public ::testing::TestWithParam<bool> {};

TEST_P(InterruptedNote, ArrivesWhole) {
    const bool pipe_full_before = GetParam();
    vc_process::Pipe pipe = vc_process::Pipe::create();
    // The kernel may round the size up and returns what it really set, so all sizes below come
    // from the result.
    const int set_capacity = ::fcntl(pipe.write_end.get(), F_SETPIPE_SZ, 4096);
    ASSERT_GT(set_capacity, 0);
    const auto capacity = static_cast<std::size_t>(set_capacity);
    // A full pipe makes the writer wait before its first byte. An empty one takes the start of the
    // line: with a capacity of 4096 the line is 4096 + 6 = 4102 bytes, so it cannot all go in.
    const std::string filler = pipe_full_before ? std::string(capacity, 'f') : "";
    ASSERT_EQ(::write(pipe.write_end.get(), filler.data(), filler.size()),
              static_cast<ssize_t>(filler.size()));
    // Longer than the pipe holds, so the line never fits in one go.
    const std::string prefix(capacity, 'p');

    struct sigaction handler {};
    handler.sa_handler = count_interruption;  // no SA_RESTART: the write is interrupted
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
    // Both rows may run in one process, and a count left by the first would end the wait for the
    // second too early.
    interruptions = 0;
    std::atomic<pid_t> writer_tid{0};
    std::thread writer([&, write_end = std::move(pipe.write_end)] {
        // This is the kernel's thread id, as /proc names it; pthread_kill needs the native handle
        // instead. Zero means the writer has not started.
        writer_tid = ::gettid();
        Diagnostics diagnostics(write_end.get(), prefix);
        diagnostics.note("cause");
    });
    const bool blocked =
        eventually([&] { return writer_tid != 0 && blocked_in_write(writer_tid); });
    if (blocked) {
        ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    // The pipe must not be drained before the handler has run, or the write could finish without
    // being interrupted.
    const bool interrupted = eventually([] { return interruptions > 0; });
    const std::string received = pipe.read_end.read_to_end();  // the writer's end closes as it ends
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    // A failed ASSERT leaves the function, and destroying a thread that was not joined ends the
    // process. These checks therefore wait until the thread is joined and the old handler is back.
    ASSERT_TRUE(blocked) << "the note never waited in write(2)";
    ASSERT_TRUE(interrupted) << "the signal was not handled";
    EXPECT_EQ(received, filler + prefix + "cause\n");
}

INSTANTIATE_TEST_SUITE_P(Table, InterruptedNote, ::testing::Values(true, false),
                         [](const auto& row) {
                             return row.param ? std::string("BeforeAnyByte") : "AfterPartOfTheLine";
                         });

struct QuoteCase {
    std::string text;
    std::string quoted;
};

// Prints just the input, through gtest's own string printer, which shows control bytes as escapes.
void PrintTo(const QuoteCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class QuoteForNote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteForNote, QuotesEscapesAndShortensToEightyBytes) {
    EXPECT_EQ(quote_for_note(GetParam().text), GetParam().quoted);
}

const std::string kEighty(80, 'x');

// The eighty bytes are counted in the input, before escaping: in the last row the escape byte is
// number 80 and is kept, though it prints as four characters. After 79 x's a two-byte character
// would fill bytes 80 and 81, so it goes whole and 79 bytes remain. The dots stand outside the
// closing quote.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteForNote,
    ::testing::Values(
        QuoteCase{"", "''"}, QuoteCase{"session-1", "'session-1'"}, QuoteCase{"a\nb", "'a\\x0ab'"},
        QuoteCase{kEighty, "'" + kEighty + "'"}, QuoteCase{kEighty + "y", "'" + kEighty + "'..."},
        // a character of several bytes across the cut is left out whole
        QuoteCase{std::string(79, 'x') + "\xc3\xa9z", "'" + std::string(79, 'x') + "'..."},
        QuoteCase{std::string(78, 'x') + "\xe2\x82\xac" + "z", "'" + std::string(78, 'x') + "'..."},
        QuoteCase{kEighty + "\x1b[2J", "'" + kEighty + "'..."},
        // bytes that never start a character are cut back to nothing
        QuoteCase{std::string(100, '\x80'), "''..."},
        QuoteCase{std::string(79, 'x') + "\x1b" + "yy", "'" + std::string(79, 'x') + "\\x1b'..."}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.text); });

}  // namespace
}  // namespace vesk
