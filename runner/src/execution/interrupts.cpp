/*
 * Turns SIGINT, SIGTERM and SIGHUP into state the runner can read and a byte on a pipe that wakes
 * a waiting thread. The handler shares only lock-free atomics with the ordinary code: the first
 * signal, a count, the stop flag, two tables of process group leaders and the pipe's write
 * descriptor. Marks fill the tables while groups run, and the handler kills what it finds there.
 * InterruptWatch holds the handlers for its lifetime and runs a thread that sleeps on the wake
 * pipe and on a stop pipe of its own. request_stop() raises the stop flag without noting a signal.
 */
#include "execution/interrupts.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vctest/interrupts.hpp>

#include "execution/high_descriptors.hpp"

namespace vctest {
namespace {

constexpr std::array<int, 3> interrupting_signals{SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kGroupSlots = 1024;

// Lock-free, so the signal handler may read them.
std::array<std::atomic<pid_t>, kGroupSlots> child_groups{};
std::array<std::atomic<pid_t>, kGroupSlots> test_groups{};
std::atomic<int> first_signal{0};
std::atomic<int> signals_seen{0};
std::atomic<bool> stop{false};
std::atomic<int> wake_fd{-1};

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Claims the first slot that holds 0 in one atomic step, so two threads marking at once cannot get
// the same slot. Returns its index for unmark(), or -1 when all 1024 are taken; such a group is
// not reached by kill_marked().
int mark(std::array<std::atomic<pid_t>, kGroupSlots>& slots, pid_t leader) noexcept {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A failed exchange writes the slot's value into `free`, so it has to start from 0 again
        // for each slot.
        pid_t free = 0;
        if (slots[i].compare_exchange_strong(free, leader)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unmark(std::array<std::atomic<pid_t>, kGroupSlots>& slots, int slot) noexcept {
    if (slot >= 0) {
        slots[static_cast<std::size_t>(slot)].store(0);
    }
}

void kill_marked(std::array<std::atomic<pid_t>, kGroupSlots>& slots) noexcept {
    for (std::atomic<pid_t>& slot : slots) {
        // An empty slot holds 0, and kill() with 0 would signal the runner's own group.
        if (const pid_t leader = slot.load(); leader > 0) {
            ::kill(-leader, SIGKILL);
        }
    }
}

// Only what a signal handler may call.
[[noreturn]] void die_by(int signal) noexcept {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    // A signal is blocked while its own handler runs; without this, raise() would only leave it
    // pending.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void on_interrupting_signal(int signal) {
    // kill() and write() may change errno, which the interrupted code may be about to read.
    const int saved_errno = errno;
    int none = 0;
    first_signal.compare_exchange_strong(none, signal);
    stop.store(true);
    kill_marked(child_groups);
    // fetch_add returns the count before this signal, whichever of the three it is. SIGINT
    // followed by SIGTERM sees 0, then 1: the process dies by SIGTERM, while first_signal still
    // holds SIGINT.
    if (signals_seen.fetch_add(1) > 0) {
        kill_marked(test_groups);
        die_by(signal);
    }
    if (const int fd = wake_fd.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void check(int result, const char* what) {
    if (result != 0) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

}  // namespace

std::optional<int> interrupt_signal() noexcept {
    const int signal = first_signal.load();
    return signal == 0 ? std::nullopt : std::optional<int>(signal);
}

bool stop_requested() noexcept { return stop.load(); }

void request_stop() noexcept { stop.store(true); }

std::string signal_name(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? "SIG" + std::string(abbreviation) : std::to_string(signal);
}

std::string interrupted_message(int signal) { return "interrupted by " + signal_name(signal); }

void end_by_signal(int signal) noexcept { die_by(signal); }

BrokenPipeIgnored::BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    check(::sigaction(SIGPIPE, &ignore, &previous_), "cannot ignore SIGPIPE");
}

BrokenPipeIgnored::~BrokenPipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }

int mark_test_group(pid_t leader) noexcept { return mark(test_groups, leader); }

void unmark_test_group(int slot) noexcept { unmark(test_groups, slot); }

InterruptibleChildGroup::InterruptibleChildGroup(pid_t leader) noexcept
    : slot_(mark(child_groups, leader)) {
    // The handler notes the signal before it reads the marks: either it saw
    // this mark, or this sees its signal.
    if (interrupt_signal()) {
        ::kill(-leader, SIGKILL);
    }
}

InterruptibleChildGroup::~InterruptibleChildGroup() { unmark(child_groups, slot_); }

InterruptHandlers::InterruptHandlers() {
    vc_process::Pipe wake = pipe_above_standard_streams();
    // The handler writes to this end, and must not hang there if the pipe is full.
    wake.write_end.set_non_blocking();
    wake_read_ = std::move(wake.read_end);
    wake_write_ = std::move(wake.write_end);
    // Published before the first handler is installed, so a signal that comes at once finds the
    // pipe.
    wake_fd.store(wake_write_.get());
    struct sigaction action {};
    action.sa_handler = on_interrupting_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < interrupting_signals.size(); ++i) {
        check(::sigaction(interrupting_signals[i], nullptr, &previous_[i]),
              "cannot read the interrupt signals' actions");
        // A signal the parent chose to ignore (SIGHUP under nohup, SIGINT in
        // a background job) stays ignored.
        installed_[i] = previous_[i].sa_handler != SIG_IGN;
        if (installed_[i]) {
            check(::sigaction(interrupting_signals[i], &action, nullptr),
                  "cannot install the interrupt handlers");
        }
    }
}

InterruptHandlers::~InterruptHandlers() {
    for (std::size_t i = 0; i < interrupting_signals.size(); ++i) {
        if (installed_[i]) {
            ::sigaction(interrupting_signals[i], &previous_[i], nullptr);
        }
    }
    // The pipe closes after this body, when the members are destroyed, so wake_fd must stop naming
    // its descriptor first.
    wake_fd.store(-1);
}

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt)
    : on_interrupt_(std::move(on_interrupt)) {
    // watch() copies both descriptors once as it begins, so the pipe must be in place before the
    // thread starts.
    vc_process::Pipe stop_pipe = pipe_above_standard_streams();
    stop_read_ = std::move(stop_pipe.read_end);
    stop_write_ = std::move(stop_pipe.write_end);
    try {
        watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot start a thread to watch for interrupts");
    }
}

InterruptWatch::~InterruptWatch() {
    // Closing the only write end makes poll() report a hang-up on stop_read_, which ends watch().
    // Joining first would wait forever if no signal came.
    stop_write_.reset();
    watcher_.join();
}

void InterruptWatch::watch() {
    std::array<pollfd, 2> watched{{
        {handlers_.wake_descriptor(), POLLIN, 0},
        {stop_read_.get(), POLLIN, 0},
    }};
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            // poll() is not restarted after a signal handler, even with SA_RESTART.
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the stop pipe, so a signal that arrives as the watch ends still gets
        // its callback. The byte is left unread, as the thread returns after one call.
        if (watched[0].revents != 0) {
            on_interrupt_();
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
    }
}

}  // namespace vctest
