#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace vesk {

// Bounds on what one command writes to standard error, so a host that drains its other
// streams first never fills the pipe (64 KiB on Linux): at most this many notes...
inline constexpr std::size_t kMaxNotesPerRun = 20;
// ...of at most this many bytes each after escaping, prefix and line end aside.
inline constexpr std::size_t kMaxNoteBytes = 1024;

// Writes all of `text` to `fd`, going on after an interrupted or partial write(2). False
// when a write fails; how much of the text got out is then unknown.
bool write_to_descriptor(int fd, std::string_view text) noexcept;

// Where a command reports what it skipped and why: one prefixed line per note.
class Diagnostics {
  public:
    // Each line goes out in one write(2) of its own (lines of a pipe's atomic size never
    // interleave with another writer's) without a stream, whose set-up the hook would
    // otherwise pay on every start.
    Diagnostics(int fd, std::string prefix, std::size_t max_notes = kMaxNotesPerRun);
    Diagnostics(std::ostream& out, std::string prefix, std::size_t max_notes = kMaxNotesPerRun);
    // Says in one last line how many notes were left out, if any were.
    ~Diagnostics();
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // Writes prefix, message and a line end. Control characters in the message are
    // escaped so that every note stays one line; a longer message loses its middle, keeping
    // what it starts with and its cause at the end. Past the run's bound a note is only
    // counted. A failing stream or descriptor is ignored.
    void note(std::string_view message) noexcept;

  private:
    void write_line(std::string_view text) noexcept;

    std::ostream* stream_ = nullptr;
    int fd_ = -1;
    std::string prefix_;
    std::size_t max_notes_;
    std::size_t notes_ = 0;
};

// Untrusted text as it may appear inside a note: in single quotes, shortened when long.
std::string quote_for_note(std::string_view text);

}  // namespace vesk
