#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace vctest {

// Thrown by a failed check; the runner catches it at the test's boundary, and
// unwinding on the way there runs the test's teardown.
class TestFailure : public std::exception {
  public:
    TestFailure(std::string message, std::source_location where);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const std::source_location& where() const noexcept { return where_; }
    // Stack trace taken when the failure was raised; empty unless requested.
    const std::string& backtrace() const noexcept { return backtrace_; }

  private:
    std::string message_;
    std::source_location where_;
    std::string backtrace_;
};

[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

// A condition with a formatted message: the message is shown alone.
inline void check(bool condition, std::string_view message,
                  std::source_location where = std::source_location::current()) {
    if (!condition) {
        fail(std::string(message), where);
    }
}

// Debug form of a value in an equality report: texts quoted with escapes,
// numbers as digits.
std::string debug_form(std::string_view text);
std::string debug_form(std::int64_t number);
std::string debug_form(std::uint64_t number);

template <std::signed_integral T>
std::string debug_form(T number) {
    return debug_form(static_cast<std::int64_t>(number));
}
template <std::unsigned_integral T>
std::string debug_form(T number) {
    return debug_form(static_cast<std::uint64_t>(number));
}

std::string equality_report(std::string_view message, std::string_view left_debug,
                            std::string_view right_debug);

template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view message,
              std::source_location where = std::source_location::current()) {
    if (!(left == right)) {
        fail(equality_report(message, debug_form(left), debug_form(right)), where);
    }
}

inline constexpr std::string_view kAbsentValueReport = "called `require_value` on an absent value";

// Takes a value that must be present; without a message of its own an absent
// value stops the test with the standard report.
template <class T>
T require_value(std::optional<T> value, std::string_view message = kAbsentValueReport,
                std::source_location where = std::source_location::current()) {
    if (!value) {
        fail(std::string(message), where);
    }
    return std::move(*value);
}

}  // namespace vctest

// A condition with the fixed message "assertion failed: " and its source text.
#define VCTEST_ASSERT(condition) \
    ::vctest::check(static_cast<bool>(condition), "assertion failed: " #condition)
