/*
 * Swaps the buffers of the three standard output streams for dispatchers that choose a destination
 * at each write: the string the writing thread's ThreadCapture put in capture_sink, or else the
 * original buffer. A ThreadCapture therefore catches output only while a CapturingStreams object
 * is alive.
 */
#include "capture/output_capture.hpp"

#include <iostream>

namespace vctest {
namespace {

thread_local std::string* capture_sink = nullptr;

}  // namespace

CapturingStreams::CapturingStreams()
    : cout_dispatcher_(std::cout.rdbuf()),
      cerr_dispatcher_(std::cerr.rdbuf()),
      clog_dispatcher_(std::clog.rdbuf()) {
    std::cout.flush();
    std::cout.rdbuf(&cout_dispatcher_);
    std::cerr.rdbuf(&cerr_dispatcher_);
    std::clog.rdbuf(&clog_dispatcher_);
}

CapturingStreams::~CapturingStreams() {
    std::cout.rdbuf(cout_dispatcher_.original());
    std::cerr.rdbuf(cerr_dispatcher_.original());
    std::clog.rdbuf(clog_dispatcher_.original());
}

CapturingStreams::Dispatcher::int_type CapturingStreams::Dispatcher::overflow(int_type character) {
    // An eof argument carries no character to write, and returning eof would signal failure.
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    if (capture_sink != nullptr) {
        capture_sink->push_back(traits_type::to_char_type(character));
        return character;
    }
    return original_->sputc(traits_type::to_char_type(character));
}

std::streamsize CapturingStreams::Dispatcher::xsputn(const char_type* text, std::streamsize count) {
    if (capture_sink != nullptr) {
        capture_sink->append(text, static_cast<std::size_t>(count));
        return count;
    }
    return original_->sputn(text, count);
}

int CapturingStreams::Dispatcher::sync() {
    // Captured text is already in the string, so a flush must not touch the original stream.
    if (capture_sink != nullptr) {
        return 0;
    }
    return original_->pubsync();
}

// The former sink is kept for the destructor, so captures can nest if they end in reverse order.
ThreadCapture::ThreadCapture(std::string& buffer) noexcept : previous_(capture_sink) {
    capture_sink = &buffer;
}

ThreadCapture::~ThreadCapture() { capture_sink = previous_; }

}  // namespace vctest
