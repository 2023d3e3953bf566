#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace vesk {

// Where a command reports what it skipped and why: one prefixed line per note.
class Diagnostics {
  public:
    Diagnostics(std::ostream& out, std::string prefix);

    // Writes prefix, message and a line end. Control characters in the message are
    // escaped so that every note stays one line; a failing stream is ignored.
    void note(std::string_view message) noexcept;

  private:
    std::ostream& out_;
    std::string prefix_;
};

// Untrusted text as it may appear inside a note: in single quotes, shortened when long.
std::string quote_for_note(std::string_view text);

}  // namespace vesk
