#pragma once

#include <chrono>
#include <cstddef>

#include "vesk/components.hpp"
#include "vesk/deadline.hpp"
#include "vesk/diagnostics.hpp"

namespace vesk {

inline constexpr std::size_t kMaxHookInputBytes = std::size_t{1024} * 1024;
// How long the hook waits for its input document to end, at most, out of the turn's
// kTurnTimeLimit. The host writes the few hundred bytes at once as it starts the hook,
// so they are there long before; a host that keeps the pipe open without finishing the
// document costs the turn no more than this.
inline constexpr std::chrono::milliseconds kHookInputPatience{2000};

enum class HookOutcome {
    skipped,         // a guard, bad input, or no perch for the session: nothing touched
    first_install,   // no usable sentinel: the current version was recorded silently
    unchanged,       // the sentinel already names the current version
    emitted,         // a version-change notice was queued and the new version recorded
    already_queued,  // the notice for this transition was queued earlier; version recorded
    failed,          // the version check could not be completed (see diagnostics)
};

// `vesk hook-idle`, Claude Code's Stop hook. Reads the hook input from `input_fd`. Never
// throws and never writes to standard output; everything worth saying goes to diagnostics.
// The whole turn ends within kTurnTimeLimit: every wait (input, lock, spool) takes what
// is left of it.
HookOutcome run_hook_idle(const Components& components, int input_fd,
                          Diagnostics& diagnostics) noexcept;
// The same within `deadline`.
HookOutcome run_hook_idle(const Components& components, int input_fd, Diagnostics& diagnostics,
                          const Deadline& deadline) noexcept;

}  // namespace vesk
