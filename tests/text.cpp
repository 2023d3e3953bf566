/*
 * Checks, trims and lower-cases UTF-8 text with the help of the runner's step decoder. The loops
 * that go on after an invalid step count on its length being at least 1. Trimming returns a view
 * into the caller's text, which must outlive it, while the lower-casing functions return new
 * strings.
 */
#include "text.hpp"

#include <vctest/text.hpp>

namespace vc_suite {
namespace {

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

Text decode_utf8_lenient(std::string_view bytes) { return Text(vctest::decode_utf8_lossy(bytes)); }

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const vctest::Utf8Step step = vctest::decode_utf8_step(bytes, pos);
        if (!step.valid) {
            return false;
        }
        pos += step.length;
    }
    return true;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const vctest::Utf8Step step = vctest::decode_utf8_step(text, begin);
        if (!step.valid || !is_white_space(step.code_point)) {
            break;
        }
        begin += step.length;
    }
    // The text is decoded forwards, and end moves past each character that is not white space. " a
    // b  " has begin 1 and end 4, which gives "a b"; blank text leaves end at begin.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const vctest::Utf8Step step = vctest::decode_utf8_step(text, pos);
        pos += step.length;
        if (!step.valid || !is_white_space(step.code_point)) {
            end = pos;
        }
    }
    return text.substr(begin, end - begin);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string lowercase_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const vctest::Utf8Step step = vctest::decode_utf8_step(text, pos);
        if (step.valid && step.code_point == 0x212A) {
            out += 'k';
        } else if (step.valid && step.code_point == 0x0130) {
            // Two bytes become three, so the result can outgrow the reserve and its offsets need
            // not match the input's.
            out += "i\xCC\x87";
        } else if (step.valid && step.length == 1) {
            out += ascii_lowercase(text.substr(pos, 1));
        } else {
            // Other characters and invalid bytes are copied as they are.
            out.append(text.substr(pos, step.length));
        }
        pos += step.length;
    }
    return out;
}

}  // namespace vc_suite
