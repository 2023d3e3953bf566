/*
 * Points a thread-local at the living scope's text, so add_failure_context reaches it from
 * anywhere on the test's thread.
 */
#include "capture/failure_context.hpp"

#include <utility>

namespace vctest {
namespace {

thread_local std::string* current_context = nullptr;

}  // namespace

FailureContextScope::FailureContextScope() { current_context = &text_; }

FailureContextScope::~FailureContextScope() { current_context = nullptr; }

void add_failure_context(std::string text) {
    if (current_context == nullptr) {
        return;
    }
    *current_context += text;
    // Makes the next text start on a line of its own.
    if (!text.empty() && text.back() != '\n') {
        *current_context += '\n';
    }
}

}  // namespace vctest
