#pragma once

#include <string>

#include <vctest/failure_context.hpp>

namespace vctest {

// Collects what add_failure_context is given on this thread while it lives.
// One per test run; not nested.
class FailureContextScope {
  public:
    FailureContextScope();
    FailureContextScope(const FailureContextScope&) = delete;
    FailureContextScope& operator=(const FailureContextScope&) = delete;
    ~FailureContextScope();

    const std::string& text() const noexcept { return text_; }

  private:
    std::string text_;
};

}  // namespace vctest
