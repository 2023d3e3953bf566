/*
 * Decodes UTF-8 one step at a time: a step gives a code point, the number of bytes it used and
 * whether they were well formed. The lossy decoder advances by that length, copying valid bytes
 * unchanged and putting U+FFFD in place of each invalid stretch. A step uses at least one byte
 * even on bad input, so the decoder's loop ends.
 */
#include <vctest/text.hpp>

namespace vctest {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t kReplacementCodePoint = 0xFFFD;

}  // namespace

Utf8Step decode_utf8_step(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // Bounds of the second byte, narrowed for four leads: after E0 or F0 a lower byte would be an
    // overlong form, after ED a higher one a surrogate, after F4 a higher one past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0;
        }
        if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;
        }
        if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {kReplacementCodePoint, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) {
            return {kReplacementCodePoint, i, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        // The offending byte is left for the next step: C3 41 gives U+FFFD, then "A".
        if (byte < min || byte > max) {
            return {kReplacementCodePoint, i, false};
        }
        code_point = (code_point << 6) | (byte & 0x3Fu);
    }
    return {code_point, length, true};
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, at);
        if (step.valid) {
            text.append(bytes.substr(at, step.length));
        } else {
            text.append(kReplacementCharacter);
        }
        at += step.length;
    }
    return text;
}

}  // namespace vctest
