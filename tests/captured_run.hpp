#pragma once

#include <optional>
#include <string>

#include "text.hpp"

namespace vc_suite {

// How a child ended: its exit code, or none when a signal ended it.
class ExitStatus {
  public:
    static ExitStatus exited(int code) { return ExitStatus(code, 0); }
    static ExitStatus signalled(int signal) { return ExitStatus(std::nullopt, signal); }
    // A run whose tool could not be started.
    static ExitStatus not_started() { return ExitStatus(std::nullopt, kNotStarted); }

    std::optional<int> code() const noexcept { return code_; }
    bool success() const noexcept { return code_ == 0; }
    // The exit code, or -1 for a child ended by a signal.
    int code_for_comparison() const noexcept { return code_.value_or(-1); }
    // "ExitStatus(ExitStatus(1))", "ExitStatus(signal: 9)" for a signal, or
    // "not started".
    std::string text() const;

  private:
    static constexpr int kNotStarted = -1;

    ExitStatus(std::optional<int> code, int signal) : code_(code), signal_(signal) {}

    std::optional<int> code_;
    int signal_;
};

// The outcome of one finished run of the tool.
struct CapturedRun {
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;

    Text stdout_text() const { return decode_utf8_lenient(stdout_bytes); }
    Text stderr_text() const { return decode_utf8_lenient(stderr_bytes); }
};

}  // namespace vc_suite
