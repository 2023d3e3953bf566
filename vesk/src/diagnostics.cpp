#include "vesk/diagnostics.hpp"

#include <array>
#include <utility>

namespace vesk {
namespace {

constexpr std::size_t kQuotedBytesShown = 80;

bool is_control(char c) {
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
            out += hex[byte >> 4U];
            out += hex[byte & 0x0fU];
        } else {
            out += c;
        }
    }
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0U) == 0x80U; }

}  // namespace

Diagnostics::Diagnostics(std::ostream& out, std::string prefix)
    : out_(out), prefix_(std::move(prefix)) {}

void Diagnostics::note(std::string_view message) noexcept {
    try {
        std::string line = prefix_;
        append_escaped(line, message);
        line += '\n';
        out_ << line << std::flush;
    } catch (...) {
        // Nowhere left to report to; the command carries on.
    }
}

std::string quote_for_note(std::string_view text) {
    std::string_view shown = text;
    bool shortened = false;
    if (shown.size() > kQuotedBytesShown) {
        std::size_t cut = kQuotedBytesShown;
        while (cut > 0 && is_utf8_continuation(shown[cut])) {
            --cut;
        }
        shown = shown.substr(0, cut);
        shortened = true;
    }
    std::string result = "'";
    append_escaped(result, shown);
    result += shortened ? "'..." : "'";
    return result;
}

}  // namespace vesk
