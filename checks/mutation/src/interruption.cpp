/*
 * Turns SIGINT and SIGTERM into a stored signal number, which normal code later throws as
 * Interrupted, while the handler itself kills the watched child's process group at once.
 * InterruptionHandlers installs the handler and puts the previous ones back; a WatchedChild names
 * the group for as long as it lives.
 */
#include "vc_mutation/interruption.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include <signal.h>

namespace vc_mutation {
namespace {

std::atomic<int> g_signal{0};
std::atomic<pid_t> g_watched_group{0};

struct sigaction g_previous_interrupt {};
struct sigaction g_previous_terminate {};

void on_interruption(int signal) {
    g_signal.store(signal);
    // Group 0 means no child is watched; kill with 0 would hit the driver's own group.
    if (const pid_t group = g_watched_group.load(); group > 0) {
        ::kill(-group, SIGKILL);
    }
}

}  // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + ::strsignal(signal)), signal_(signal) {}

InterruptionHandlers::InterruptionHandlers() {
    struct sigaction action {};
    action.sa_handler = on_interruption;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_previous_interrupt);
    ::sigaction(SIGTERM, &action, &g_previous_terminate);
}

InterruptionHandlers::~InterruptionHandlers() {
    ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
    ::sigaction(SIGTERM, &g_previous_terminate, nullptr);
}

int received_signal() noexcept { return g_signal.load(); }

void throw_if_interrupted() {
    if (const int signal = g_signal.load(); signal != 0) {
        throw Interrupted(signal);
    }
}

WatchedChild::WatchedChild(pid_t leader) noexcept {
    // The handler stores the signal and then reads the group, the reverse of the order here, so
    // whichever comes second does the kill.
    g_watched_group.store(leader);
    // A signal that came between the start of the child and now found no group to kill.
    if (g_signal.load() != 0) {
        ::kill(-leader, SIGKILL);
    }
}

WatchedChild::~WatchedChild() { g_watched_group.store(0); }

}  // namespace vc_mutation
