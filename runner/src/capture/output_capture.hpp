#pragma once

#include <streambuf>
#include <string>

namespace vctest {

// Routes std::cout, std::cerr and std::clog through a dispatcher for its
// lifetime, then puts the original buffers back. A thread inside a
// ThreadCapture writes into its own buffer; every other thread writes through
// to the original streams.
class CapturingStreams {
  public:
    CapturingStreams();
    CapturingStreams(const CapturingStreams&) = delete;
    CapturingStreams& operator=(const CapturingStreams&) = delete;
    ~CapturingStreams();

  private:
    // Unbuffered, so every character reaches overflow or xsputn and is
    // dispatched on the writing thread's own sink; no state is shared.
    class Dispatcher final : public std::streambuf {
      public:
        explicit Dispatcher(std::streambuf* original) : original_(original) {}
        std::streambuf* original() const noexcept { return original_; }

      protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char_type* text, std::streamsize count) override;
        int sync() override;

      private:
        std::streambuf* original_;
    };

    Dispatcher cout_dispatcher_;
    Dispatcher cerr_dispatcher_;
    Dispatcher clog_dispatcher_;
};

// Sends what the current thread writes to the captured streams into `buffer`
// for its lifetime.
class ThreadCapture {
  public:
    explicit ThreadCapture(std::string& buffer) noexcept;
    ThreadCapture(const ThreadCapture&) = delete;
    ThreadCapture& operator=(const ThreadCapture&) = delete;
    ~ThreadCapture();

  private:
    std::string* previous_;
};

}  // namespace vctest
