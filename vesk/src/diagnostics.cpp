/*
 * Writes notes of one line each to a descriptor or a stream, without letting a failed write
 * disturb the command. note counts each message, escapes its control bytes, shortens it if needed
 * and passes it to write_line, which adds the prefix and the newline. Past max_notes_, messages
 * are only counted, and the destructor writes how many were left out.
 */
#include "vesk/diagnostics.hpp"

#include <array>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace vesk {
namespace {

constexpr std::size_t kQuotedBytesShown = 80;
constexpr std::string_view kLeftOut = " ... ";

bool is_control(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20, so UTF-8
    // text would be escaped as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

void append_escaped(std::string& out, std::string_view text) {
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (const char c : text) {
        if (is_control(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            // A newline (0x0a) becomes the four characters \x0a, which keeps a note on one line.
            out += hex[byte >> 4U];
            out += hex[byte & 0x0fU];
        } else {
            out += c;
        }
    }
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0U) == 0x80U; }

// At most `size` bytes from the start of `text`, never ending inside a character.
std::string_view head(std::string_view text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    // text[size] is the first byte left out; if it continues a character, the cut moves back to
    // that character's start. For "aé" (61 c3 a9) and size 2, the result is "a".
    while (size > 0 && is_utf8_continuation(text[size])) {
        --size;
    }
    return text.substr(0, size);
}

// At most `size` bytes from the end of `text`, never starting inside a character.
std::string_view tail(std::string_view text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    std::size_t start = text.size() - size;
    while (start < text.size() && is_utf8_continuation(text[start])) {
        ++start;
    }
    return text.substr(start);
}

}  // namespace

bool write_to_descriptor(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, as retrying without progress could loop forever.
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Diagnostics::Diagnostics(int fd, std::string prefix, std::size_t max_notes)
    : fd_(fd), prefix_(std::move(prefix)), max_notes_(max_notes) {}

Diagnostics::Diagnostics(std::ostream& out, std::string prefix, std::size_t max_notes)
    : stream_(&out), prefix_(std::move(prefix)), max_notes_(max_notes) {}

Diagnostics::~Diagnostics() {
    if (notes_ > max_notes_) {
        const std::size_t left_out = notes_ - max_notes_;
        write_line(std::to_string(left_out) + (left_out == 1 ? " more note" : " more notes") +
                   " left out");
    }
}

void Diagnostics::note(std::string_view message) noexcept {
    if (++notes_ > max_notes_) {
        return;
    }
    try {
        std::string escaped;
        append_escaped(escaped, message);
        if (escaped.size() > kMaxNoteBytes) {
            // The cause of a failure comes last, after paths of any length.
            const std::size_t kept = kMaxNoteBytes - kLeftOut.size();
            // A quarter of the room goes to the end: of 1000 bytes kept, 750 come from the start
            // and 250 from the end.
            const std::size_t end_kept = kept / 4;
            escaped = std::string(head(escaped, kept - end_kept)) + std::string(kLeftOut) +
                      std::string(tail(escaped, end_kept));
        }
        write_line(escaped);
    } catch (...) {
        // Nowhere left to report to; the command carries on.
    }
}

void Diagnostics::write_line(std::string_view text) noexcept {
    try {
        // The line is put together first and handed over whole, not piece by piece.
        std::string line = prefix_;
        line += text;
        line += '\n';
        if (stream_ == nullptr) {
            static_cast<void>(write_to_descriptor(fd_, line));
        } else {
            *stream_ << line << std::flush;
        }
    } catch (...) {
        // Nowhere left to report to; the command carries on.
    }
}

std::string quote_for_note(std::string_view text) {
    // Cut before escaping, so the result can exceed 80 bytes: each control byte grows to four. The
    // escapes are printable, so note leaves them unchanged.
    const std::string_view shown = head(text, kQuotedBytesShown);
    std::string result = "'";
    append_escaped(result, shown);
    result += shown.size() < text.size() ? "'..." : "'";
    return result;
}

}  // namespace vesk
