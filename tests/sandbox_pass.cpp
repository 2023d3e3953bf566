/*
 * Sets up the surroundings of one test pass and, when the pass ends by an exception, keeps its
 * sandbox and writes scripts that repeat its tool runs. The constructor builds the sandbox, the
 * optional directory for kept states, the run log and the environment guard, in that order. The
 * destructor compares exception counts to tell failure from success, and on failure adds its notes
 * to the failure output before the members are destroyed.
 */
#include "sandbox_pass.hpp"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <vctest/failure_context.hpp>
#include <vctest/live_sandbox.hpp>

#include "file_io.hpp"
#include "rerun_script.hpp"
#include "shell_word.hpp"

namespace vc_suite {
namespace {

// Unset and "0" mean no; any other value means yes, even an empty one.
bool keep_sandbox_requested() {
    const char* value = std::getenv("VCTEST_KEEP_SANDBOX");
    return value != nullptr && std::string_view(value) != "0";
}

std::optional<SandboxRoot> states_directory(std::source_location where) {
    if (!keep_sandbox_requested()) {
        return std::nullopt;
    }
    return std::optional<SandboxRoot>(std::in_place, "vc-rerun", where);
}

std::string cannot_write(const std::filesystem::path& path, const std::error_code& error) {
    return "cannot write " + shell_word(path.native()) + ": " + error.message() + "\n";
}

// Runs while the failure unwinds, so nothing here may throw; a script that
// cannot be written is named as missing instead. The files are created new,
// never through a link or over a file that is already there.
std::string write_rerun_scripts(const std::filesystem::path& sandbox_root,
                                const std::filesystem::path& states, const ToolRunLog& log) {
    std::string text;
    for (std::size_t index = 0; index < log.runs().size(); ++index) {
        const std::string number = std::to_string(index + 1);
        // The log's two lists are parallel: the state at an index belongs to the run at the same
        // index. The numbers shown to people start at 1, so index 0 gives rerun-vesk-1.sh.
        const std::optional<std::filesystem::path>& state = log.kept_states()[index];
        if (!state) {
            text += "no rerun script for vesk run " + number + ": its state was not kept\n";
            continue;
        }
        const ToolRunRecord& run = log.runs()[index];
        KeptRunState kept{sandbox_root, *state, std::nullopt, static_cast<long>(::getpid())};
        if (run.document) {
            // The input lies beside the state, under a fixed name. Each state therefore needs a
            // parent directory of its own, as a second "stdin" in the same one could not be
            // created new.
            const std::filesystem::path input = state->parent_path() / "stdin";
            if (const std::error_code error = write_new_file(input, *run.document, 0644)) {
                text += cannot_write(input, error);
                // Without its input the run could not be repeated faithfully, so it gets no
                // script; the loop goes on with the other runs.
                continue;
            }
            kept.input = input;
        }
        const std::filesystem::path script = states / ("rerun-vesk-" + number + ".sh");
        if (const std::error_code error = write_new_file(script, rerun_script(run, kept), 0755)) {
            text += cannot_write(script, error);
            continue;
        }
        text += "rerun vesk run " + number + ": sh " + shell_word(script.native()) + "\n";
    }
    return text;
}

}  // namespace

// Members are initialised in the order the class declares them, and the log reads both
// directories, so they must stay declared before it.
SandboxPass::SandboxPass(std::optional<std::string_view> override_version,
                         std::source_location where)
    : sandbox_("vc-sandbox", where),
      kept_states_(states_directory(where)),
      runs_(sandbox_.path(), kept_states_ ? std::optional(kept_states_->path()) : std::nullopt),
      guard_(set_suite_env(sandbox_.path(), sandbox_.path(), override_version, where)),
      uncaught_on_entry_(std::uncaught_exceptions()) {}

SandboxPass::~SandboxPass() noexcept(false) {
    // The count is compared with the one on entry, not with zero, because a pass may begin while
    // another exception is already unwinding. With 1 on entry, 1 here is a success and 2 a
    // failure.
    if (std::uncaught_exceptions() <= uncaught_on_entry_) {
        return;
    }
    if (!kept_states_) {
        try {
            vctest::add_failure_context(
                "set VCTEST_KEEP_SANDBOX=1 to keep the sandbox and get a script that repeats "
                "each vesk run\n");
        } catch (...) {
            // Out of memory while unwinding: the hint is all that is lost.
        }
        return;
    }
    try {
        std::string note = "sandbox kept: " + shell_word(sandbox_.path().native()) + "\n";
        note += write_rerun_scripts(sandbox_.path(), kept_states_->path(), runs_);
        vctest::add_failure_context(note);
        vctest::name_if_interrupted(std::move(note));
    } catch (...) {
        // Out of memory while unwinding: keep the sandbox all the same.
    }
    // Outside the try block, so that both directories stay even if the note could not be built. It
    // must happen in this body, since the members' destructors, which run next, would remove them.
    sandbox_.keep();
    kept_states_->keep();
}

}  // namespace vc_suite
