/*
 * Runs one prepared command as a child process and hands back its exit status and output, or stops
 * the test. The child is spawned with three pipes, communicate() feeds and drains them up to a
 * deadline, and captured() turns the outcome into a CapturedRun. That result is logged before the
 * deadline is judged, so a run that timed out is on record too. System errors and timeouts both
 * end in vctest::fail, each with its own message.
 */
#include "run_captured.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <vc_process/child_process.hpp>
#include <vc_process/communicate.hpp>
#include <vc_process/environment.hpp>
#include <vc_process/guardian.hpp>
#include <vctest/check.hpp>
#include <vctest/interrupts.hpp>

#include "stream_excerpt.hpp"
#include "tool_run_log.hpp"
#include "tool_time_limit.hpp"

namespace vc_suite {
namespace {

// Joined with plain spaces and no quoting: this text is for reading in a message, so an argument
// that holds a space looks like two.
std::string command_text(const ToolCommand& command) {
    std::string text = command.executable().string();
    for (const auto& argument : command.arguments()) {
        text += ' ';
        text += argument;
    }
    return text;
}

// The note comes after the kept bytes and starts on a new line, since the cut can fall in the
// middle of one. The shift by 20 turns the cap from bytes into MiB: 64 << 20 is shown as 64. With
// nothing dropped the bytes pass through unchanged.
std::string with_cut_note(std::string bytes, std::size_t dropped) {
    if (dropped > 0) {
        bytes += "\n[output cut at " + std::to_string(kCapturedOutputCap >> 20) +
                 " MiB: " + std::to_string(dropped) + " more bytes dropped]\n";
    }
    return bytes;
}

CapturedRun captured(vc_process::Communication run) {
    // An absent exit code means that the child did not exit by itself, so the signal is reported
    // instead, or 0 if the status names none.
    const auto code = run.status.exit_code();
    return CapturedRun{
        code ? ExitStatus::exited(*code) : ExitStatus::signalled(run.status.signal().value_or(0)),
        with_cut_note(std::move(run.stdout_bytes), run.stdout_dropped),
        with_cut_note(std::move(run.stderr_bytes), run.stderr_dropped)};
}

// `tool_ended`: the deadline found the child ended, and only something it
// started still held the pipes; else the child itself was still running.
std::string timeout_report(std::string_view failure_message, const std::string& command,
                           std::chrono::seconds limit, bool tool_ended, const CapturedRun& run) {
    const std::string limit_text =
        std::to_string(limit.count()) + " s (" + std::string(kToolTimeoutVariable) + ")";
    std::string report = std::string(failure_message) + ": `" + command + "` ";
    if (tool_ended) {
        report += "ended with " + run.status.text() +
                  ", but a process it started still held its output open after " + limit_text +
                  " and was killed, with everything else the tool started";
    } else {
        report +=
            "did not finish within " + limit_text + " and was killed, with everything it started";
    }
    return report + "; stdout so far: " + vctest::debug_form(stream_excerpt(run.stdout_text())) +
           "; stderr so far: " + vctest::debug_form(stream_excerpt(run.stderr_text()));
}

}  // namespace

CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where) {
    const std::chrono::seconds limit = tool_time_limit(where);
    std::optional<CapturedRun> run;
    bool tool_ended = false;
    // Has to come before the spawn: a copy of the sandbox taken later could already hold the
    // tool's changes.
    before_tool_run();
    try {
        vc_process::ChildProcess child = vc_process::ChildProcess::spawn(vc_process::Command{
            .executable = command.executable(),
            .arguments = command.arguments(),
            .environment =
                vc_process::Environment::inherited().apply(command.env_changes()).entries(),
            .input = vc_process::ChildStream::pipe(),
            .output = vc_process::ChildStream::pipe(),
            .errors = vc_process::ChildStream::pipe(),
            .own_process_group = true,
            // Nothing the tool starts outlives its run, not even when the
            // runner is killed with SIGKILL.
            .guardian = vc_process::guardian_beside_this_program(),
        });
        // Without a document (or with an empty one) the child reads end of input at once.
        const std::string_view document =
            command.document() ? std::string_view(*command.document()) : std::string_view();
        // An interrupted run kills the tool's group, and this test goes on to its teardown.
        const vctest::InterruptibleChildGroup interruptible(child.pid());
        // The deadline counts from here, after the spawn, so the time taken to start the child is
        // not charged to the limit.
        vc_process::Communication communication = vc_process::communicate(
            child, document, std::chrono::steady_clock::now() + limit, kCapturedOutputCap);
        // Both flags are read before the communication is moved from on the way into captured().
        const bool timed_out = communication.timed_out;
        tool_ended = communication.ended_before_deadline;
        run.emplace(captured(std::move(communication)));
        note_tool_run(record_tool_run(command, *run));
        if (!timed_out) {
            return std::move(*run);
        }
    } catch (const std::system_error& error) {
        vctest::fail(std::string(failure_message) + ": " + error.code().message(), where);
    }
    // Reached only after a timeout, and by then the run has been filled in, so dereferencing it is
    // valid. A system error has already ended in the fail() of the handler.
    vctest::fail(timeout_report(failure_message, command_text(command), limit, tool_ended, *run),
                 where);
}

}  // namespace vc_suite
